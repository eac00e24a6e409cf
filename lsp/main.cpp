// usml: the language server of .usm sources, over standard input and output.
#include <csignal>
#include <cstdio>
#include <string>

#include "lsp/framing.h"
#include "lsp/server.h"
#include "platform/cmdline.h"
#include "platform/linux_dos.h"

namespace {

// The last lines describe what main returns, so a change to an exit status has to be made in both
// places.
const char USAGE[] =
    "usage: usml                 serve the Language Server Protocol on standard input\n"
    "                            and output (JSON-RPC with Content-Length framing)\n"
    "       usml --help | -h | --version\n"
    "\n"
    "An open .usm file is compiled as usmc compiles it as a job item: its start\n"
    "directory is the nearest directory upward that holds config.trm. Open buffers\n"
    "take precedence over the disk; nothing is written to disk.\n"
    "\n"
    "Environment (as for usmc):\n"
    "  USMC_DRIVE_X=/dir     host directory of drive X: (unmapped drives do not exist)\n"
    "  USMC_CONSOLE=cp866    not used for the protocol: its texts are UTF-8\n"
    "  USMC_TICKS=N          freeze the timer tick counter at N\n"
    "  SOURCE_DATE_EPOCH=S   the clock reads this moment (UTC)\n"
    "  USMC_FREE_BYTES=N     the current drive reports N free bytes\n"
    "\n"
    "Exit status: 0 after shutdown and exit; 1 when the input ended or exit came\n"
    "without shutdown; 64 a usage error or a setting out of range.\n";

}  // namespace

int main(int argc, char** argv) {
    CmdLine cmd = read_cmdline("usml", argc, argv, {});
    switch (cmd.what) {
    // Help and version return before the server exists, so their plain text never mixes with
    // protocol messages on standard output.
    case CmdLine::Help: std::fputs(USAGE, stdout); return stdout_checked("usml", 0);
    case CmdLine::Version: std::printf("usml %s\n", USMC_VERSION); return stdout_checked("usml", 0);
    case CmdLine::Usage: return usage_error(cmd.error);
    case CmdLine::Run: break;
    }
    if (!cmd.operands.empty()) return usage_error(usage_line("usml", "takes no operands"));
    // Settings are checked before the first message is read, so a bad one ends the program with a
    // usage error rather than surfacing in the middle of a session.
    if (std::string problem; !check_settings(problem)) return usage_error(std::string("usml: ") + problem);
    // Writing to a client that has closed its end would otherwise kill the process by signal;
    // ignored, it makes the write fail with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    usml::MessageReader reader(0);
    usml::Server server(1);
    std::string body;
    // exited() is tested before each read, so after an exit notification the loop does not wait
    // for more input. A bad frame is answered and reading goes on; only the end of input breaks
    // out.
    while (!server.exited()) {
        usml::MessageReader::Got got = reader.next(body);
        if (got == usml::MessageReader::Got::End) break;
        if (got == usml::MessageReader::Got::Message) server.handle(body);
        else server.badFrame(got);
    }
    return server.exited() ? server.exitCode() : 1;
}
