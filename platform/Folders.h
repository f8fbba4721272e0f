#pragma once
// The program's folders on this system.

#include <QString>

// Environment variables that move the folders (tests use them).
inline constexpr const char* kDataFolderEnv = "QUILLON_DATA_DIR";
inline constexpr const char* kTempFolderEnv = "QUILLON_TEMP_DIR";

// The data folder for command files and log files, with a trailing '/':
// $QUILLON_DATA_DIR when set, else <XDG data home>/Zarel/QLON/DATA/.
QString DataFolder();
// Creates the data folder when missing (MakePrivateFolder). False (with a
// reason) on failure.
bool EnsureDataFolder(QString* error = nullptr);

// Creates path and each missing folder above it with mode 0700: the data
// folder's log files hold the SIM's numbers, phonebook entries and message
// texts. Folders that exist keep their mode. False (with a reason) when path
// is not a folder afterwards.
bool MakePrivateFolder(const QString& path, QString* error = nullptr);

// The per-user folder where the flashing tool leaves its files, with a
// trailing '/': $QUILLON_TEMP_DIR when set, else <XDG cache home>/Zarel/QLONtemp/.
// Under the user's own cache, not the shared /tmp, so nobody else can plant it.
QString TempFolder();

// Removes the flashing tool's two left-over files from folder, then the folder
// when it is empty. Follows no symlink: a folder that is a symlink is left
// alone, and a named entry that is a symlink is unlinked, never its target.
// Failures are ignored.
void CleanFlashLeftovers(const QString& folder);

// The two left-over names.
inline constexpr const char* kFlashLeftoverExe = "Vorrak Ver_2.0.23 - Corrin_2.0.39.exe";
inline constexpr const char* kFlashLeftoverJs = "ModifyMsiToEnableLaunchApplication.js";
