#pragma once
// The remembered login: the company and user name last typed in the login dialog, kept in
// "KespTobrel.json" directly in the roaming application-data folder. It never holds a password.

#include <QString>

#include <filesystem>

struct RememberedLogin {
    QString company;
    QString username;

    // The file's place; the bare file name (relative to the working folder) when the roaming
    // folder cannot be determined.
    static std::filesystem::path pathIn(const std::filesystem::path &roamingFolder);

    // No file: an empty record. A file that is not such a record: std::runtime_error naming it.
    static RememberedLogin load(const std::filesystem::path &path);
    // Replaces the file whole (written aside, then renamed), creating its folder when missing;
    // throws std::runtime_error naming the file on failure.
    void save(const std::filesystem::path &path) const;
};
