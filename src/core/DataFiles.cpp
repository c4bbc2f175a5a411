#include "core/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace core {

std::string programDirectory() {
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string findDataFile(const std::string& name) {
    QDir dir(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {dir.filePath(QString::fromStdString(name)),
          dir.filePath("../share/lorimbel/" + QString::fromStdString(name))}) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate).toStdString();
    }
    return {};
}

} // namespace core
