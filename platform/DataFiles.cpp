// Where the program finds its own files (the videos): the working directory first, then the
// data folder of an installed program or the program's own folder.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/Forms.h"

QString TApplication::DataFolder() {
    const QDir program(QCoreApplication::applicationDirPath());
    const QString installed = program.absoluteFilePath("../share/problab");
    return QDir::cleanPath(QFileInfo(installed).isDir() ? installed : program.absolutePath());
}

QString TApplication::FindDataFile(const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name) || QFileInfo::exists(name)) return name;
    const QString data = QDir(DataFolder()).filePath(name);
    return QFileInfo::exists(data) ? data : name;
}
