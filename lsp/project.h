// The project and compile bridge: an open .usm file compiled as usmc would
// compile it as a job item, from an OverlayDos in which the open buffers
// take precedence over the disk and nothing is written to disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/overlay_dos.h"

struct Ctx;

namespace usml {

// One place of a problem's related information.
struct Related {
    std::string path;  // host path
    int line = 0;      // 1-based
    std::string message;
};

// One error the compile recorded, at the line where it was written.
struct Problem {
    std::string path;     // host path of the file
    int line = 0;         // 1-based; 0 when no line is known
    int code = 0;         // the error number, 0 for a failure without one
    std::string message;  // UTF-8, as --diagnostics gives it after "error N: "
    std::vector<Related> related;
    bool warning = false;  // a warning, not an error: it changes nothing of a run
};

// A parameter base entry.
struct BaseEntry {
    std::string key;        // columns 1-12, as in the base (code page 866)
    std::string name;       // as a source writes it: "MOTOR_ON"
    char digit = ' ';       // column 13
    std::string value;      // columns 14-17
    bool mnemonic = false;  // from the mnemonic base
};

// Where a file lies in its project.
struct Layout {
    std::string startDir;  // host directory: config.trm's, or the file's own
    bool configFound = false;
    std::string dosFile;     // the file's DOS path (code page 866)
    std::string sourceBase;  // host path of PATHUSM
    std::string fileDir;     // host directory of the file
    bool macroDir = false;   // the file lies in TYPMEX or MEXUSM: not a job item
};

struct Outcome {
    Layout layout;
    std::vector<Problem> problems;
    std::vector<BaseEntry> base;
    bool compiled = false;
};

class Bridge {
public:
    Bridge();
    ~Bridge();

    // Open buffers (host path, UTF-8 text); they take precedence over the
    // disk in every compile.
    void hold(const std::string& host, const std::string& utf8);
    void release(const std::string& host);
    const std::map<std::string, std::string>& held() const { return held_; }

    // Compiles the file (host path) as a job item of its project.
    Outcome compile(const std::string& host);
    // The layout only (START_UP and the configuration, nothing compiled).
    Outcome inspect(const std::string& host) { return run(host, false); }

    // The host path of a DOS path seen from a file's project (after a
    // compile or inspect of that file): used to find macro files.
    std::string hostOf(const std::string& dosPath);
    // The 12-character base key of a name as a source writes it.
    std::string baseKey(const std::string& name);

private:
    Outcome run(const std::string& host, bool compile);
    OverlayDos overlay_;
    std::unique_ptr<Ctx> ctx_;
    std::map<std::string, std::string> held_;  // host path -> UTF-8 text
};

// The nearest directory upward from dir that holds config.trm (any case);
// empty when none does.
std::string find_start_dir(const std::string& dir);
// realpath of a path, or of its directory and then the name when the file
// is not there; the path as given when neither resolves.
std::string canonical(const std::string& path);

}  // namespace usml
