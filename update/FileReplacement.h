#pragma once
#include <QString>

// Puts a copy of source in place of target so that a reader sees the old file
// or the new one, never a part: the copy is written under a temporary name in
// target's folder, given source's permissions, synced to disk and renamed over
// target. A program still running from the old file keeps it. Creates the
// missing folders of target. Throws UpdateError naming the file and the
// system's reason; target is then left as it was.
void ReplaceFile(const QString& source, const QString& target);
