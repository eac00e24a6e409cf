"""usml under make bench: diagnostics of a source of about 200 statements
after expansion with 10 INCLUDEs, after a one-character change (median of
the round trips change -> publishDiagnostics), and the server's resident
memory over 10,000 changes.
    lsp_bench.py BIN_DIR [CHANGES]"""
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lspclient import Client  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
CHANGES = int(sys.argv[2]) if len(sys.argv) > 2 else 10000


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    tmp = tempfile.mkdtemp(prefix="usml-bench-")
    try:
        d = os.path.join(tmp, "d")
        os.makedirs(os.path.join(d, "USM", "TYPMEX"))
        os.makedirs(os.path.join(d, "USM", "BENCHusm"))
        with open(os.path.join(tmp, "config.trm"), "wb") as f:
            f.write(b"PATHCMM=D:\\CMM\r\nPATHUSM=D:\\USM\r\nEQVIP\r\n")
        for k in range(10):
            with open(os.path.join(d, "USM", "TYPMEX", "M%d.usm" % k), "wb") as f:
                f.write(b"".join(b"MACROA  MOV     M[%d],%d\r\n" % (i + 1, i) for i in range(10)))
        lines = ["; bench source"]
        for k in range(10):
            lines.append("L%d:     INC     M[1]" % k)
            lines.append("        INCLUDE M%d,A" % k)
            for i in range(8):
                lines.append("        MOV     M[2],%d" % i)
        lines.append("        JMP     L0")
        lines.append("        HALT")
        lines.append("        MOVE    M[1],2")  # one error, so that the compile is seen to run
        src = os.path.join(d, "USM", "BENCHusm", "MAIN.USM")
        with open(src, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp866"))
        text = "\n".join(lines) + "\n"
        env = dict(os.environ, USMC_DRIVE_D=d)
        c = Client(os.path.join(BIN, "usml"), env=env, cwd=tmp)
        c.request("initialize", {"capabilities": {}})
        c.notify("initialized", {})
        uri = "file://" + src
        c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "usm", "version": 1, "text": text}})
        first = c.diagnostics()
        statements = 10 * (1 + 10 + 8) + 3  # after expansion
        times = []
        rss_start = None
        for n in range(CHANGES):
            ch = "12"[n % 2]
            t0 = time.perf_counter()
            c.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": n + 2},
                "contentChanges": [{"range": {"start": {"line": 3, "character": 20},
                                              "end": {"line": 3, "character": 21}}, "text": ch}]})
            while True:
                m = c.any_message(timeout=30)
                if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                    break
            times.append((time.perf_counter() - t0) * 1000)
            if n == 99:
                rss_start = rss_kb(c.p.pid)
        rss_end = rss_kb(c.p.pid)
        c.request("shutdown")
        c.notify("exit")
        c.close()
        errors = len(first.get(uri, []))
        print("usml: diagnostics after a one-character change (%d statements after expansion, 10 INCLUDEs, %d errors)"
              % (statements, errors))
        print("  %-44s %10.2f ms" % ("median of %d changes" % CHANGES, statistics.median(times)))
        print("  %-44s %10.2f ms" % ("90th percentile", sorted(times)[int(len(times) * 0.9)]))
        print("  %-44s %10s" % ("resident memory after 100 / %d changes" % CHANGES,
                                "%d / %d kB" % (rss_start or 0, rss_end)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
