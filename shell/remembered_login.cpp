/*
 * Reads and writes the remembered company and user name as a JSON object in a file, using Qt's
 * file and JSON classes. load treats a missing file as an empty record. It rejects unparsable
 * JSON, a non-object, or a company or username that is not a string, while absent keys read as
 * empty strings. save creates the parent folder first and writes through QSaveFile, so the old
 * file is replaced only when commit succeeds.
 */
#include "shell/remembered_login.h"

#include "platform/os/folders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace {

constexpr const char *kFileName = "KespTobrel.json";

QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace

std::filesystem::path RememberedLogin::pathIn(const std::filesystem::path &roamingFolder)
{
    // An empty roaming folder gives the bare file name, which resolves against the working folder.
    return roamingFolder.empty() ? std::filesystem::path(kFileName) : roamingFolder / kFileName;
}

RememberedLogin RememberedLogin::load(const std::filesystem::path &path)
{
    QFile file(qpath(path));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.string() + ": " + file.errorString().toStdString());
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // The object is taken before the checks, but it is used only after they pass.
    const QJsonObject record = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || (record.contains("company") && !record.value("company").isString())
        || (record.contains("username") && !record.value("username").isString()))
        throw std::runtime_error("The remembered login " + path.string() + " is not readable and was ignored");
    return {record.value("company").toString(), record.value("username").toString()};
}

void RememberedLogin::save(const std::filesystem::path &path) const
{
    // On a fresh account the roaming folder does not exist yet.
    try {
        tarvokin::os::ensureFolder(path.parent_path());
    } catch (const tarvokin::os::FolderError &failure) {
        throw std::runtime_error("Cannot write " + path.string() + ": " + failure.what());
    }
    // The folder must exist before QSaveFile opens, since the file is written in the same folder
    // before it is renamed.
    QSaveFile file(qpath(path));
    const QJsonObject record{{"company", company}, {"username", username}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson()) < 0 || !file.commit())
        throw std::runtime_error("Cannot write " + path.string() + ": " + file.errorString().toStdString());
}
