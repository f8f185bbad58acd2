/*
 * Loads a test configuration from disk and writes a byte buffer to a file or to standard output.
 * Both functions report failure as a one-line reason string instead of throwing, so callers can
 * print it as it is.
 */
#include "cli/runner_files.h"

#include "core/config/cfg_file.h"

#include <QSaveFile>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qx::cli {

// The error_code overload keeps is_regular_file from throwing, so a path it cannot examine counts
// as absent.
std::variant<qx::app::TestConfig, std::string> LoadTestConfig(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return path + " does not exist or is not a file";
    qx::app::TestConfig cfg;
    const qx::app::CfgReadResult r = qx::app::ReadCfgFile(path, cfg);
    if (r.error)
        return path + ": " + r.error->text;
    // Only status 1 from ReadCfgFile counts as a good read; any other status without error text is
    // reported as unreadable.
    if (r.status != 1)
        return path + " is not readable";
    // StreamPktRate is derived only after a good read, so every returned configuration carries it.
    qx::app::DeriveStreamPktRate(cfg);
    return cfg;
}

std::optional<std::string> WriteWholeFile(const std::string& path, const QByteArray& bytes,
                                          const char* what) {
    if (path == "-") {
        if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
                static_cast<size_t>(bytes.size()) ||
            std::fflush(stdout) != 0)
            return std::string("cannot write ") + what + " to standard output";
        return std::nullopt;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, short write or commit leaves any existing file as it was.
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return "cannot write " + path + ": " + f.errorString().toStdString();
    return std::nullopt;
}

} // namespace qx::cli
