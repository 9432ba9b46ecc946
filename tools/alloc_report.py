#!/usr/bin/env python3
"""Names and sorts the stacks that bench/support/alloc_counter.cpp wrote for one headless run.

    alloc_report.py STACKS FRAMES SOURCE_ROOT

Each allocation is put in a phase by the functions on its stack:
  steady     inside Engine::Step, but none of the below
  files      inside Engine::Step, while a file is written or a data asset read (the periodic snapshot, the
             first use of an asset)
  lifecycle  inside Engine::Step, while objects are made, copied or destroyed, or a scene loads
  outside    outside the frame: boot, the bot and the script, the runner, the report
and given an owner by its innermost frame in our sources: engine (src/platform), runner and bot (src/app),
game (any other folder of src). Library frames (the standard library, libc) are passed over.
"""
import collections
import os
import subprocess
import sys

FILES = ("nb::Files::", "nb::Resources::Load", " nb::WriteRecord<", "nb::DataDocument::Parse",
         " nb::ReadRecord<", "nb::Resources::ReadRecordWith")
LIFECYCLE = ("nb::Engine::ProcessSceneOperations", "nb::Engine::Instantiate", "nb::Engine::CreateObject",
             "nb::Engine::DestroyNow", "nb::Engine::DestroyComponentNow", "nb::Engine::LoadScene",
             "nb::Engine::CloneHierarchy", "nb::Engine::Activate", "nb::Resources::")


def symbolize(module, offsets):
    """{offset: [(function, file, line), ...]} innermost inline frame first."""
    out = {}
    if not offsets:
        return out
    order = sorted(offsets)
    # A return address points after the call: look up the byte before it.
    addresses = "".join("0x%x\n" % max(o - 1, 0) for o in order)
    text = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", module], input=addresses,
                          capture_output=True, text=True, check=False).stdout.splitlines()
    lookup = {max(o - 1, 0): o for o in order}
    key, i = None, 0
    while i < len(text):
        line = text[i]
        if line.startswith("0x") and all(c in "0123456789abcdef" for c in line[2:]):
            key = lookup.get(int(line, 16))
            out.setdefault(key, [])
            i += 1
            continue
        path, _, num = (text[i + 1] if i + 1 < len(text) else "??:0").rpartition(":")
        out[key].append((line, path, num.split(" ")[0]))
        i += 2
    return out


def main():
    stacks_path, nframes, root = sys.argv[1], int(sys.argv[2]), os.path.realpath(sys.argv[3])
    stacks = []
    wanted = collections.defaultdict(set)
    with open(stacks_path) as f:
        for line in f:
            parts = line.split()
            count, size = int(parts[0]), int(parts[1])
            pcs = []
            for p in parts[2:]:
                module, _, off = p.rpartition("+")
                pcs.append((module, int(off, 16)))
                if module != "?" and not os.path.basename(module).startswith(("lib", "ld-")):
                    wanted[module].add(int(off, 16))
            stacks.append((count, size, pcs))
    names = {m: symbolize(m, offs) for m, offs in wanted.items()}

    src = os.path.join(root, "src") + os.sep
    totals = collections.Counter()
    bytes_ = collections.Counter()
    top = collections.Counter()
    for count, size, pcs in stacks:
        frames = []
        for module, off in pcs:
            frames.extend(names.get(module, {}).get(off, [("?", module, "0")]))
        funcs = [fn for fn, _, _ in frames]
        if any(fn.startswith("nb::Engine::Step") for fn in funcs):
            if any(fn.startswith(LIFECYCLE) for fn in funcs):
                phase = "lifecycle"
            elif any(fn.startswith(FILES) or any(f in fn for f in FILES) for fn in funcs):
                phase = "files"
            else:
                phase = "steady"
        else:
            phase = "outside"
        owner, where = "library", []
        for fn, path, num in frames:
            real = os.path.realpath(path) if path.startswith("/") else path
            if not real.startswith(src):
                continue
            rel = real[len(root) + 1:]
            if owner == "library":
                owner = "engine" if rel.startswith("src/platform/") else \
                    "runner and bot" if rel.startswith("src/app/") else "game"
            where.append("%s (%s:%s)" % (fn.split("(")[0], rel, num))
        totals[(phase, owner)] += count
        bytes_[(phase, owner)] += size
        if phase != "outside" and owner == "engine":
            top[(phase, " <- ".join(where[:5]))] += count

    frames = nframes
    print("allocations over %d frames; per frame = count / frames" % frames)
    print("%-11s %-15s %12s %14s %12s" % ("phase", "owner", "per frame", "bytes/frame", "total"))
    for phase in ("steady", "files", "lifecycle", "outside"):
        for owner in ("engine", "game", "runner and bot", "library"):
            n = totals[(phase, owner)]
            if not n:
                continue
            print("%-11s %-15s %12.2f %14.1f %12d" % (phase, owner, n / frames, bytes_[(phase, owner)] / frames, n))
    for phase, count in (("steady", 15), ("files", 5), ("lifecycle", 5)):
        stacks = [(where, n) for (p, where), n in top.most_common() if p == phase][:count]
        if not stacks:
            print("\nno engine allocation in %s frames" % phase)
            continue
        print("\nengine allocations, %s, by stack (innermost first):" % phase)
        for where, n in stacks:
            print("%10.3f/frame  %s" % (n / frames, where))


if __name__ == "__main__":
    main()
