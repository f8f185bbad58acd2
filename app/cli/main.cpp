// qx250vt-qos: the headless runner. Runs a QoS test on the run engine the test panel uses and
// gives a verdict; or gives the verdict of a saved report.
#include "cli/cli_options.h"
#include "cli/rfc2544_command.h"
#include "cli/run_command.h"
#include "cli/verdict_command.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(qx::cli::kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = qx::cli::ParseCommandLine(args);
    if (const auto* err = std::get_if<std::string>(&parsed))
        return qx::cli::FailCannotRun(*err);
    const auto& opts = std::get<qx::cli::CliOptions>(parsed);
    switch (opts.command) {
    case qx::cli::Command::Help:
        std::fputs(qx::cli::HelpText().c_str(), stdout);
        return qx::cli::kExitPass;
    case qx::cli::Command::Version:
        std::printf("%s %s\n", qx::cli::kProgramName, QX_VERSION);
        return qx::cli::kExitPass;
    case qx::cli::Command::Verdict:
        return qx::cli::RunVerdictCommand(opts);
    case qx::cli::Command::Run:
        return qx::cli::RunTestCommand(opts);
    case qx::cli::Command::Rfc2544:
        return qx::cli::RunRfc2544Command(opts);
    }
    return qx::cli::kExitCannotRun;
}
