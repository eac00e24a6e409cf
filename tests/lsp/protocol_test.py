"""The scripted protocol tests of usml: the life cycle, diagnostics through a
macro file, definition, hover, completion, malformed input, the same errors as
usmc --diagnostics, and nothing written to disk.
    protocol_test.py BIN_DIR EXAMPLE_PROJECT"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lspclient import Client  # noqa: E402

BIN, EXAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
USML = os.path.join(BIN, "usml")


def cp866(text):
    return text.replace("\n", "\r\n").encode("cp866")


def make_project(tmp):
    """The example project with its bases made, a source with three errors
    (one in a macro file) and that macro file."""
    root = os.path.join(tmp, "plant")
    shutil.copytree(EXAMPLE, root)
    env = dict(os.environ, USMC_DRIVE_D=os.path.join(root, "d"))
    os.makedirs(os.path.join(root, "d", "BASE"))
    for src, dst in (("params.txt", "BASA.TRM"), ("mnemonics.txt", "BASA.MNM")):
        subprocess.run([os.path.join(BIN, "namesort"), "bases/" + src, "D:\\BASE\\" + dst], cwd=root, env=env,
                       stdout=subprocess.DEVNULL, check=True)
    os.makedirs(os.path.join(root, "d", "USM", "LSPusm"))
    with open(os.path.join(root, "d", "USM", "TYPMEX", "BAD.usm"), "wb") as f:
        f.write(cp866("; a macro with an unknown command\nMACROA  NOP\nMACROA  MOVE    M[1],2\n"))
    with open(os.path.join(root, "d", "USM", "LSPusm", "THREE.USM"), "wb") as f:
        f.write(cp866("; three errors, one in a macro file\n"
                      "START1: MOV     M[1]\n"
                      "        INCLUDE BAD,A\n"
                      "        MOVE    M[2],3\n"
                      "        JMP     START1\n"
                      "        HALT\n"))
    return root, env


def snapshot(root):
    out = {}
    for d, dirs, files in os.walk(root):
        for n in dirs:
            out[os.path.join(d, n)] = "dir"
        for n in files:
            p = os.path.join(d, n)
            with open(p, "rb") as f:
                out[p] = hashlib.sha256(f.read()).hexdigest()
    return out


def uri(p):
    return "file://" + p


def opened(c, path, version=1):
    text = open(path, "rb").read().decode("cp866")
    c.notify("textDocument/didOpen", {"textDocument": {"uri": uri(path), "languageId": "usm", "version": version,
                                                       "text": text}})
    return text


def start(env, root):
    c = Client(USML, env=env, cwd=root)
    r = c.request("initialize", {"processId": None, "rootUri": uri(root), "capabilities": {}})
    assert "capabilities" in r["result"], r
    c.notify("initialized", {})
    return c


def finish(c):
    r = c.request("shutdown")
    assert r.get("result", "missing") is None, r
    c.notify("exit")
    rc = c.close()
    assert rc == 0, "exit status %r" % rc


def test_protocol(tmp):
    root, env = make_project(tmp)
    before = snapshot(root)
    c = start(env, root)
    three = os.path.join(root, "d", "USM", "LSPusm", "THREE.USM")
    bad = os.path.join(root, "d", "USM", "TYPMEX", "BAD.usm")
    opened(c, three)
    diags = c.diagnostics()
    got = [(d["range"]["start"]["line"], d.get("code")) for d in diags[uri(three)]]
    assert got == [(1, 53), (2, 4), (3, 4)], got
    macro = diags[uri(three)][1]
    rel = macro["relatedInformation"]
    assert len(rel) == 1 and rel[0]["location"]["uri"] == uri(bad), rel
    assert rel[0]["location"]["range"]["start"]["line"] == 2, rel
    # The table's message, then what causes it, as usmc --explain 4 says.
    first, _, cause = macro["message"].partition("\n")
    assert "MACRO" not in first and first == "Неверная команда", macro
    assert cause.startswith("The command word is not in the command table"), macro
    # Fix the command of line 4: two errors are left.
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(three), "version": 2},
                                        "contentChanges": [{"range": {"start": {"line": 3, "character": 11},
                                                                      "end": {"line": 3, "character": 12}},
                                                            "text": ""}]})
    diags = c.diagnostics()
    got = [(d["range"]["start"]["line"], d.get("code")) for d in diags[uri(three)]]
    assert got == [(1, 53), (2, 4)], got
    # A stray ENDIF before HALT: a warning (severity 2) on its line, beside
    # the two errors; taken out again.
    endif = {"range": {"start": {"line": 5, "character": 0}, "end": {"line": 5, "character": 0}},
             "text": "ENDIF\r\n"}
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(three), "version": 3}, "contentChanges": [endif]})
    diags = c.diagnostics()
    got = sorted((d["range"]["start"]["line"], d["severity"]) for d in diags[uri(three)])
    assert got == [(1, 1), (2, 1), (5, 2)], got
    undo = {"range": {"start": {"line": 5, "character": 0}, "end": {"line": 6, "character": 0}}, "text": ""}
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(three), "version": 4}, "contentChanges": [undo]})
    diags = c.diagnostics()
    assert [d["range"]["start"]["line"] for d in diags[uri(three)]] == [1, 2], diags
    # Definition from a JMP and from an INCLUDE line.
    r = c.request("textDocument/definition", {"textDocument": {"uri": uri(three)},
                                              "position": {"line": 4, "character": 18}})["result"]
    assert r["uri"] == uri(three) and r["range"]["start"]["line"] == 1, r
    r = c.request("textDocument/definition", {"textDocument": {"uri": uri(three)},
                                              "position": {"line": 2, "character": 17}})["result"]
    assert r["uri"] == uri(bad) and r["range"]["start"]["line"] == 1, r
    # Hover over a base name; completion after '&'.
    main = os.path.join(root, "d", "USM", "LINE1usm", "MAIN.USM")
    opened(c, main)
    c.diagnostics()
    r = c.request("textDocument/hover", {"textDocument": {"uri": uri(main)},
                                         "position": {"line": 3, "character": 20}})["result"]
    assert "0040" in r["contents"]["value"], r
    # Hover over a command: its operands and the kinds its check accepts.
    valve = os.path.join(root, "d", "USM", "LINE1usm", "VALVE.USM")
    opened(c, valve)
    c.diagnostics()
    r = c.request("textDocument/hover", {"textDocument": {"uri": uri(valve)},
                                         "position": {"line": 3, "character": 9}})["result"]
    assert "**ICON** op1" in r["contents"]["value"] and "op1 number or cell M[x]" in r["contents"]["value"], r
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(main), "version": 2},
                                        "contentChanges": [{"range": {"start": {"line": 11, "character": 20},
                                                                      "end": {"line": 11, "character": 24}},
                                                            "text": "&SP"}]})
    c.diagnostics()
    r = c.request("textDocument/completion", {"textDocument": {"uri": uri(main)},
                                              "position": {"line": 11, "character": 23}})["result"]
    labels = sorted(i["label"] for i in r)
    assert labels == ["SPARE_OUT", "SPEED_MAX"] or labels == ["SPEED_MAX"], labels
    r = c.request("textDocument/completion", {"textDocument": {"uri": uri(main)},
                                              "position": {"line": 9, "character": 10}})["result"]
    assert "WRITE" in [i["label"] for i in r], r
    r = c.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(main)}})["result"]
    names = [s["name"] for s in r]
    assert "LOOP1" in names and "COUNT" in names and "LIMIT" in names, names
    finish(c)
    assert snapshot(root) == before, "the server changed the disk"


def test_malformed(tmp):
    root, env = make_project(tmp)
    before = snapshot(root)
    c = Client(USML, env=env, cwd=root)
    # a request before initialize
    r = c.request("textDocument/hover", {"textDocument": {"uri": "file:///x"}, "position": {"line": 0, "character": 0}})
    assert r["error"]["code"] == -32002, r
    c.request("initialize", {"capabilities": {}})
    # bad JSON
    c.send_raw(b"Content-Length: 9\r\n\r\n{\"a\": 1,,")
    m = c.any_message()
    assert m["error"]["code"] == -32700 and m["id"] is None, m
    # bad framing: no Content-Length, then a length that is no number
    c.send_raw(b"Content-Type: x\r\n\r\n")
    m = c.any_message()
    assert m["error"]["code"] == -32700, m
    c.send_raw(b"Content-Length: abc\r\n\r\n")
    m = c.any_message()
    assert m["error"]["code"] == -32700, m
    # not a request
    c.send({"jsonrpc": "2.0", "id": 5})
    m = c.any_message()
    assert m["error"]["code"] == -32600, m
    # an unknown method
    r = c.request("no/such/method", {})
    assert r["error"]["code"] == -32601, r
    # invalid params
    r = c.request("textDocument/definition", {"textDocument": 3})
    assert r["error"]["code"] == -32602, r
    # a 10 MB message: a change of a whole buffer
    three = os.path.join(root, "d", "USM", "LSPusm", "THREE.USM")
    opened(c, three)
    c.diagnostics()
    big = ("        NOP\n" * (10 * 1024 * 1024 // 12))
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(three), "version": 2},
                                        "contentChanges": [{"text": big}]})
    d = c.diagnostics(timeout=60)
    assert uri(three) in d, d
    # a message above the limit is read past
    c.send_raw(b"Content-Length: 40000000\r\n\r\n" + b" " * 40000000)
    m = c.any_message(timeout=60)
    assert m["error"]["code"] == -32600, m
    # a buffer of binary bytes
    binary = bytes(range(256)).decode("latin-1") * 64
    c.notify("textDocument/didChange", {"textDocument": {"uri": uri(three), "version": 3},
                                        "contentChanges": [{"text": binary}]})
    c.diagnostics()
    # invalid UTF-8 inside the JSON text
    body = b'{"jsonrpc":"2.0","id":77,"method":"textDocument/hover","params":{"x":"\xff\xfe"}}'
    c.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    m = c.any_message()
    assert "error" in m, m
    # still serving
    r = c.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(three)}})
    assert isinstance(r["result"], list), r
    finish(c)
    assert snapshot(root) == before, "the server changed the disk"


def usmc_errors(root, env, item):
    """usmc --diagnostics ITEM in a copy of the project: (path, line, code, message, notes)."""
    r = subprocess.run([os.path.join(BIN, "usmc"), "--diagnostics", item], cwd=root, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    out = []
    pat = re.compile(r"^(.*?):(?:(\d+):)? (error(?: (\d+))?(?: \(instance ([^)]*)\))?|note): (.*)$")
    for line in r.stderr.decode().splitlines():
        m = pat.match(line)
        if not m:
            continue
        path = os.path.normpath(os.path.join(root, m.group(1)))
        if m.group(3) == "note":
            out[-1][4].append((path, int(m.group(2) or 0)))
            continue
        msg = m.group(6) + (" (instance %s)" % m.group(5) if m.group(5) else "")
        out.append((path, int(m.group(2) or 0), int(m.group(4) or 0), msg, []))
    return out


def test_same_errors_as_usmc(tmp):
    root, env = make_project(tmp)
    work = os.path.join(tmp, "usmc-copy")
    shutil.copytree(root, work)
    env_copy = dict(env, USMC_DRIVE_D=os.path.join(work, "d"))
    c = start(env, root)
    for item in ("BROKEN", "LSP", "LINE1"):
        expected = [(p.replace(work, root), l, code, msg, [(np.replace(work, root), nl) for np, nl in notes])
                    for p, l, code, msg, notes in usmc_errors(work, env_copy, item)]
        got = []
        srcdir = os.path.join(root, "d", "USM", item + "usm")
        for name in sorted(os.listdir(srcdir)):
            if not name.upper().endswith(".USM"):
                continue
            path = os.path.join(srcdir, name)
            opened(c, path)
            diags = c.diagnostics()
            for u in sorted(diags):
                for d in diags[u]:
                    notes = [(r["location"]["uri"][7:], r["location"]["range"]["start"]["line"] + 1)
                             for r in d.get("relatedInformation", [])]
                    got.append((u[7:], d["range"]["start"]["line"] + 1, d.get("code", 0), d["message"].split("\n")[0], notes))
            c.notify("textDocument/didClose", {"textDocument": {"uri": uri(path)}})
            c.diagnostics()
        assert sorted(got) == sorted(expected), "item %s:\nusml %r\nusmc %r" % (item, got, expected)
    finish(c)


def main():
    tests = [test_protocol, test_malformed, test_same_errors_as_usmc]
    passed = failed = 0
    for t in tests:
        tmp = tempfile.mkdtemp(prefix="usml-test-")
        try:
            t(tmp)
            print("ok   %s" % t.__name__)
            passed += 1
        except Exception as e:  # noqa: BLE001
            import traceback
            traceback.print_exc()
            print("FAIL %s: %s" % (t.__name__, e))
            failed += 1
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
