#include "desk/TMainForm.h"

#include "app/ProcessValues.h"
#include "app/ProgramFiles.h"
#include "app/StartupDuties.h"

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(ApplicationTitle);
    ProgramFolder = GetProgramFolder();
    PerformStartupDuties();
}
