#pragma once
// Only until the desk includes records/RecordsWindow.h: delete at merge.
#include "records/RecordsWindow.h"
using TListForm = RecordsWindow;
