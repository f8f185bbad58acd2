// The GUI settings file, StartDir + "/cfg/qoscfg.gui" (read from "/cfg/defaultqoscfg.gui" until
// the first one exists): EnableSaveLog, SaveLogInterval and DutProfile of APInfo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/error_message.h"

namespace qx::app {

struct GuiSettings {
    uint8_t EnableSaveLog = 0;
    int32_t SaveLogInterval = 0;
    // The QoS verdict's DUT profile as the user last chose it, kept as written (a name or a
    // file); "" is the default profile.
    std::string DutProfile;
};

// Reads the settings lines into s. A value that is no integer stops the reading with the
// conversion error; lines before it stay applied.
std::optional<ErrorMessage> ReadGuiSettingsText(std::string_view text, GuiSettings& s);

// The same from a file; found false when it does not exist.
struct GuiSettingsReadResult {
    bool found = false;
    std::optional<ErrorMessage> error;
};
GuiSettingsReadResult ReadGuiSettingsFile(const std::filesystem::path& path, GuiSettings& s);

// The exact bytes of the file: the two settings, DutProfile when one was chosen, and the end
// line, each with CR LF.
std::string FormatGuiSettingsText(const GuiSettings& s);

// Into APInfo from the settings file (or the default one); a missing pair of files changes
// nothing, an error is shown in the message box.
void LoadGuiSettings();

// APInfo's settings to StartDir + "/cfg/qoscfg.gui", creating "cfg" if needed. A failure is
// not reported and leaves the previous file whole. Returns whether the file was written.
bool SaveGuiSettings();

// The verdict's DUT profile alone, into APInfo, from the settings file (or the default one):
// the other settings are not touched and nothing is shown (the log settings window reports a bad
// file). A file without it, or that cannot be read, leaves the default profile ("").
void LoadDutProfileSetting();

// APInfo's DUT profile into the settings file, with the file's other settings as they are there
// (APInfo holds them only once the log settings window has read them). Not written, and false,
// when the file cannot be read whole or written.
bool SaveDutProfileSetting();

} // namespace qx::app
