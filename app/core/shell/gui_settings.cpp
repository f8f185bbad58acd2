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

KeyValueHandler settingsHandler(GuiSettings& s) {
    return [&s](std::string_view key, std::string_view value,
                bool truncated) -> std::optional<ErrorMessage> {
        const bool enable = key == "EnableSaveLog";
        if (!enable && key != "SaveLogInterval")
            return std::nullopt;
        const std::optional<int32_t> v = KeyValueInt(value, truncated);
        if (!v)
            return IntConversionError(value);
        if (enable)
            s.EnableSaveLog = *v != 0 ? 1 : 0;
        else
            s.SaveLogInterval = *v;
        return std::nullopt;
    };
}

} // namespace

std::optional<ErrorMessage> ReadGuiSettingsText(std::string_view text, GuiSettings& s) {
    return ReadKeyValueText(text, settingsHandler(s));
}

GuiSettingsReadResult ReadGuiSettingsFile(const std::filesystem::path& path, GuiSettings& s) {
    const KeyValueFileResult r = ReadKeyValueFile(path, settingsHandler(s));
    return {r.state != KeyValueFileState::Missing, r.error};
}

std::string FormatGuiSettingsText(const GuiSettings& s) {
    char text[64];
    std::snprintf(text, sizeof text, "EnableSaveLog=0x%02X\r\nSaveLogInterval=%d\r\n",
                  static_cast<unsigned>(s.EnableSaveLog), static_cast<int>(s.SaveLogInterval));
    return std::string(text).append(kKeyValueEndLine).append("\r\n");
}

void LoadGuiSettings() {
    auto& info = APInfo();
    GuiSettings s{info.EnableSaveLog, info.SaveLogInterval};
    GuiSettingsReadResult r = ReadGuiSettingsFile(StartPath("/cfg/qoscfg.gui"), s);
    if (!r.found)
        r = ReadGuiSettingsFile(StartPath("/cfg/defaultqoscfg.gui"), s);
    // What was read before an error stays applied.
    info.EnableSaveLog = s.EnableSaveLog;
    info.SaveLogInterval = s.SaveLogInterval;
    if (r.error)
        showMessage(*r.error);
}

bool SaveGuiSettings() {
    auto& info = APInfo();
    const QString dir = QString::fromStdString(StartPath("/cfg"));
    QDir().mkdir(dir);
    QSaveFile file(QString::fromStdString(StartPath("/cfg/qoscfg.gui")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = FormatGuiSettingsText({info.EnableSaveLog, info.SaveLogInterval});
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size()))
        return false;
    return file.commit();
}

} // namespace qx::app
