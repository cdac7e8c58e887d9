/*
 * Copies the template file to the target path, then adds owner read and write to the copy's own
 * permissions.
 */
#include "database/Template.h"

#include <QFile>

Status CreateDatabaseFromTemplate(const QString& templatePath, const QString& targetPath)
{
    QFile source(templatePath);
    if (!source.copy(targetPath))
        return Status::Failed(source.errorString());
    QFile::setPermissions(
        targetPath, QFile::permissions(targetPath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Status::Ok();
}
