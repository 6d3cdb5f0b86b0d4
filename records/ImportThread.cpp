/*
 * Runs the form's import on a thread that starts within the constructor, so form_ has to be set
 * before start().
 */
#include "records/ImportThread.h"

#include "records/TImportForm.h"

ImportThread::ImportThread(TImportForm* form) : form_(form)
{
    start();
}

void ImportThread::run()
{
    if (!form_->ImportSelectedFile())
        return;
    TImportForm* form = form_;
    QMetaObject::invokeMethod(
        form, [form] { form->handleMessage(TImportForm::ImportDoneMessage); }, Qt::BlockingQueuedConnection);
}
