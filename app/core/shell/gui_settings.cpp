/*
 * Reads and writes the GUI settings file. A handler bound to a GuiSettings fills it as each
 * key=value pair is read, and FormatGuiSettingsText produces the bytes that go back. readSettings
 * falls back to the default file only when the saved one is missing, and writeSettings replaces
 * the saved file through QSaveFile. The public functions copy between these and APInfo; the
 * DutProfile pair reads the file first so the log settings on disk survive.
 */
#include "core/shell/gui_settings.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>

#include "core/config/key_value_file.h"
#include "core/config/str_to_int.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"

namespace qx::app {
namespace {

constexpr std::string_view kDutProfileKey = "DutProfile";

// The lambda keeps a reference to s, so s must outlive the read. Unknown keys are ignored, and
// keys match exactly with no trimming, so " EnableSaveLog" is skipped.
KeyValueHandler settingsHandler(GuiSettings& s) {
    return [&s](std::string_view key, std::string_view value,
                bool truncated) -> std::optional<ErrorMessage> {
        if (key == kDutProfileKey) {
            // A cut line names no profile: the one before it stays.
            if (!truncated)
                s.DutProfile = std::string(value);
            return std::nullopt;
        }
        const bool enable = key == "EnableSaveLog";
        if (!enable && key != "SaveLogInterval")
            return std::nullopt;
        // Any value KeyValueInt rejects, cut or not, stops the read with IntConversionError; pairs
        // before it stay applied.
        const std::optional<int32_t> v = KeyValueInt(value, truncated);
        if (!v)
            return IntConversionError(value);
        // Any nonzero number is stored as 1, so EnableSaveLog=0x05 reads as enabled and is written
        // back as 0x01.
        if (enable)
            s.EnableSaveLog = *v != 0 ? 1 : 0;
        else
            s.SaveLogInterval = *v;
        return std::nullopt;
    };
}

GuiSettingsReadResult readSettings(GuiSettings& s);
bool writeSettings(const GuiSettings& s);

} // namespace

std::optional<ErrorMessage> ReadGuiSettingsText(std::string_view text, GuiSettings& s) {
    return ReadKeyValueText(text, settingsHandler(s));
}

GuiSettingsReadResult ReadGuiSettingsFile(const std::filesystem::path& path, GuiSettings& s) {
    const KeyValueFileResult r = ReadKeyValueFile(path, settingsHandler(s));
    return {r.state != KeyValueFileState::Missing, r.error};
}

std::string FormatGuiSettingsText(const GuiSettings& s) {
    char text[96];
    std::snprintf(text, sizeof text, "EnableSaveLog=0x%02X\r\nSaveLogInterval=%d\r\n",
                  static_cast<unsigned>(s.EnableSaveLog), static_cast<int>(s.SaveLogInterval));
    std::string out = text;
    // Only once chosen, so the file of a user who never picks a profile stays as it was.
    if (!s.DutProfile.empty())
        out += std::string(kDutProfileKey) + "=" + s.DutProfile + "\r\n";
    return out.append(kKeyValueEndLine).append("\r\n");
}

namespace {

// The saved file, or the default one until the first save.
GuiSettingsReadResult readSettings(GuiSettings& s) {
    GuiSettingsReadResult r = ReadGuiSettingsFile(StartPath("/cfg/qoscfg.gui"), s);
    // found is false only for a missing file: a saved file that exists but fails to read gives no
    // fallback.
    if (!r.found)
        r = ReadGuiSettingsFile(StartPath("/cfg/defaultqoscfg.gui"), s);
    return r;
}

bool writeSettings(const GuiSettings& s) {
    const QString dir = QString::fromStdString(StartPath("/cfg"));
    QDir().mkdir(dir);
    QSaveFile file(QString::fromStdString(StartPath("/cfg/qoscfg.gui")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = FormatGuiSettingsText(s);
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size()))
        return false;
    // Until commit the old file stays; returning early discards the temporary copy.
    return file.commit();
}

} // namespace

void LoadGuiSettings() {
    auto& info = APInfo();
    GuiSettings s{info.EnableSaveLog, info.SaveLogInterval, info.DutProfile};
    const GuiSettingsReadResult r = readSettings(s);
    // What was read before an error stays applied.
    info.EnableSaveLog = s.EnableSaveLog;
    info.SaveLogInterval = s.SaveLogInterval;
    info.DutProfile = s.DutProfile;
    if (r.error)
        showMessage(*r.error);
}

bool SaveGuiSettings() {
    auto& info = APInfo();
    return writeSettings({info.EnableSaveLog, info.SaveLogInterval, info.DutProfile});
}

void LoadDutProfileSetting() {
    GuiSettings s;
    // The result is ignored: the DutProfile read before any error applies, or "" when none was
    // read.
    readSettings(s);
    APInfo().DutProfile = s.DutProfile;
}

bool SaveDutProfileSetting() {
    GuiSettings s;
    // s starts at its defaults, so with both files missing the log settings are written as zero
    // beside the profile.
    if (readSettings(s).error)
        return false;
    s.DutProfile = APInfo().DutProfile;
    return writeSettings(s);
}

} // namespace qx::app
