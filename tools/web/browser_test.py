#!/usr/bin/env python3
"""The browser build in headless Chromium: serves build/web on 127.0.0.1 (time-bounded), drives Chromium over
its DevTools pipe (stdlib only) and checks that the page boots, a script plays world 1 level 1 with the lamp
lit and quits, the report has the result and the stored value, a screenshot shows the beam brighter than the
dark, the sound worker renders the clips without holding the page, sound waits for the first touch, two
fingers work at once, the downloadable content comes through fetch, a hidden page holds the game, a reload
keeps the stored value (IndexedDB), a first visit boots through the terms into the tutorial, survival plays,
and a browser without WebGL 2 gets a message. Prints the figures it measured. Exit status 0 only
when every check passes."""
import argparse
import base64
import fcntl
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
import png  # noqa: E402  (tools/art/png.py)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Browser:
    """Chromium with --remote-debugging-pipe: JSON messages separated by NUL on fds 3 (in) and 4 (out)."""

    def __init__(self, width, height, profile, extra=()):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            raise SystemExit("chromium is not installed (./dev web installs it)")
        args = [chromium, "--headless=new", "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
                f"--user-data-dir={profile}", f"--window-size={width},{height}", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                # The default autoplay policy: sound must wait for the first touch, click or key.
                "--autoplay-policy=document-user-activation-required", "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "--mute-audio"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args += list(extra)

        def fds():
            # Out of the way first: a pipe end may itself be fd 3 or 4.
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.proc = subprocess.Popen(args + ["about:blank"], preexec_fn=fds, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.console = []
        self.session = None

    def send(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while time.time() < deadline:
            reply = self.read(deadline - time.time())
            if reply is None:
                break
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.note(reply)
        raise TimeoutError(f"no answer to {method} in {timeout} s")

    def note(self, event):
        if event.get("method") == "Runtime.consoleAPICalled":
            args = event["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif event.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(event["params"]["exceptionDetails"])[:400])

    def read(self, timeout):
        import select
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], max(0.0, timeout))
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                return None
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def pump(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            event = self.read(deadline - time.time())
            if event is None:
                break
            self.note(event)

    def open_page(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.send("Runtime.enable")
        self.send("Page.enable")

    def viewport(self, width, height, scale=1, mobile=False):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def png_luminance(data):
    """Luminance values (0..255) of the play field of an 8-bit RGB or RGBA PNG, as Chromium writes its
    screenshots (the art tools' decoder reads it)."""
    width, height, channels, rows = png.decode(data, "screenshot")
    # The play field only: the interface's bars and buttons above and below are bright by design.
    first_row, last_row = int(height * 0.15), int(height * 0.7)
    values = []
    for line in rows[first_row:last_row]:
        for i in range(0, width * channels, channels * 4):  # every fourth pixel is plenty
            values.append((299 * line[i] + 587 * line[i + 1] + 114 * line[i + 2]) // 1000)
    return width, height, values


def field(browser):
    shot = base64.b64decode(browser.send("Page.captureScreenshot", {"format": "png"})["data"])
    return png_luminance(shot)[2]


def touches(browser, base, timeout, width, height, check):
    # The buttons' places at 540x960, the interface's reference size scaled by 0.75.
    sx, sy = width / 540, height / 960
    rotate = {"x": 96 * sx, "y": 854 * sy, "id": 1}
    lamp = {"x": 270 * sx, "y": 852 * sy, "id": 2}
    browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    browser.send("Page.navigate", {"url": base + "?script=scripts/touch.txt&world=1&level=1&seed=3"})
    if not wait_for(browser, "window.nbPage && window.nbPage.firstFrame", timeout):
        check(False, "the touch page boots")
        return
    browser.pump(2)
    before = field(browser)
    untouched = browser.evaluate("nbPage.audioState()")
    browser.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [rotate]})
    browser.pump(1.5)
    turned = field(browser)
    browser.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [rotate, lamp]})
    wait_frames(browser, 5, timeout)  # the game sees the second finger down, however slowly SwiftShader draws
    browser.send("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [rotate]})
    wait_frames(browser, 5, timeout)
    browser.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    wait_frames(browser, 5, timeout)
    # A browser lets sound start when a touch ends (not as it begins): by then it must be playing.
    touched = browser.evaluate("nbPage.audioState()")
    print(f"      the browser's audio: {untouched} before the first touch, {touched} after it")
    check(untouched == "suspended" and touched == "running", "sound starts with the first touch, not before")
    changed = sum(1 for a, b in zip(before, turned) if abs(a - b) > 40) / max(1, len(before))
    print(f"      {100 * changed:.1f}% of the field changed while a finger held the rotate button")
    check(changed >= 0.02, "a finger held on the rotate button turns the beam")
    report_text = wait_for(browser, "window.nbPage && window.nbPage.report", timeout)
    lamp_state = json.loads(report_text).get("final", {}).get("lamp", {}) if report_text else {}
    check(lamp_state.get("ItsOff") is True, "a second finger's tap on the lamp, the first still held, turns it off")
    browser.send("Emulation.setTouchEmulationEnabled", {"enabled": False})


def mouse_and_keys(browser, base, timeout, width, height, check):
    """As on a desktop browser: the lamp's key (Space) turns the lamp off, and so does a mouse click on its
    button, each on a page of its own (the lamp is lit as a level starts)."""
    sx, sy = width / 540, height / 960
    space = {"key": " ", "code": "Space", "windowsVirtualKeyCode": 32, "nativeVirtualKeyCode": 32}
    click = {"x": 270 * sx, "y": 852 * sy, "button": "left", "clickCount": 1}
    for name, down, up, send in (("the Space key", dict(space, type="rawKeyDown"), dict(space, type="keyUp"),
                                  "Input.dispatchKeyEvent"),
                                 ("a mouse click on the lamp button", dict(click, type="mousePressed"),
                                  dict(click, type="mouseReleased"), "Input.dispatchMouseEvent")):
        browser.send("Page.navigate", {"url": base + "?script=scripts/touch.txt&world=1&level=1&seed=3"})
        if not wait_for(browser, "window.nbPage && window.nbPage.firstFrame", timeout):
            check(False, f"the page for {name} boots")
            continue
        browser.pump(2)
        browser.send(send, down)
        wait_frames(browser, 5, timeout)
        browser.send(send, up)
        report_text = wait_for(browser, "window.nbPage && window.nbPage.report", timeout)
        lamp_state = json.loads(report_text).get("final", {}).get("lamp", {}) if report_text else {}
        check(lamp_state.get("ItsOff") is True, f"{name} turns the lamp off")


def page_report(name, browser, url, scene, timeout, check):
    """A page whose script plays into `scene` and quits, with nothing in the game's log as an error."""
    browser.send("Page.navigate", {"url": url})
    text = wait_for(browser, "window.nbPage && window.nbPage.report", timeout)
    report = json.loads(text) if text else {}
    settings = {s["key"]: s.get("int", s.get("string")) for s in report.get("settings", [])}
    errors = [line["text"] for line in report.get("log", []) if line["level"] == "error"]
    print(f"      {name}: result {report.get('result')!r}, scene {report.get('activeScene')!r}, "
          f"{len(errors)} errors in the log")
    check(report.get("result") == "quit" and report.get("activeScene") == scene and not errors,
          f"the {name} page plays into {scene!r} and its script ends" + (f": {errors[:2]}" if errors else ""))
    if name == "boot":
        check(settings.get("TermsOfUse") == 1, "the boot's terms are accepted by a tap and stored")


def pictures(browser, base, shots, timeout):
    """The boot sequence's menu at a phone's portrait size (3x pixels) and a desktop's landscape one."""
    for name, width, height, scale, mobile in (("phone-portrait", 390, 844, 3, True),
                                               ("desktop-landscape", 1600, 900, 1, False)):
        browser.viewport(width, height, scale, mobile)
        browser.send("Page.navigate", {"url": base + "?autoplay=1&world=1&level=1&seed=2"})
        if wait_for(browser, "window.nbPage && window.nbPage.firstFrame", timeout):
            browser.pump(6)
            shot = base64.b64decode(browser.send("Page.captureScreenshot", {"format": "png"})["data"])
            with open(os.path.join(shots, f"{name}-{width}x{height}.png"), "wb") as f:
                f.write(shot)
            print(f"      picture {name}: {os.path.join(shots, name)}-{width}x{height}.png")


def wait_for_message(browser, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        shown = browser.evaluate("(() => { const m = document.getElementById('message');"
                                 " return m && m.style.display === 'block' ? m.textContent : ''; })()")
        if shown:
            return shown
        browser.pump(0.25)
    return ""


def wait_frames(browser, count, seconds):
    """Until the page has drawn `count` more frames (or `seconds` have passed)."""
    until = browser.evaluate("nbPage.frames") + count
    deadline = time.time() + seconds
    while time.time() < deadline and browser.evaluate("nbPage.frames") < until:
        browser.pump(0.05)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(browser, expression, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = browser.evaluate(expression)
        if value:
            return value
        shown = browser.evaluate("(() => { const m = document.getElementById('message');"
                                 " return m && m.style.display === 'block' ? m.textContent : ''; })()")
        if shown:
            print("      the page says: " + shown)
            return None
        browser.pump(0.25)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--folder", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--size", default="540x960")
    parser.add_argument("--shots", default="", help="folder for the screenshots (kept); default: a temporary one")
    parser.add_argument("--timeout", type=float, default=120, help="seconds each page may take")
    parser.add_argument("--pictures", action="store_true",
                        help="also picture the menu at phone portrait and desktop landscape sizes")
    a = parser.parse_args()
    width, height = (int(v) for v in a.size.split("x"))
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            failures.append(what)

    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "web", "serve.py"), a.folder, str(port),
                               "--seconds", str(6 * a.timeout)], stdout=subprocess.PIPE, text=True)
    server.stdout.readline()  # "serving ..." once it listens
    profile = tempfile.mkdtemp(prefix="nb-chromium-")
    shots = a.shots or profile
    os.makedirs(shots, exist_ok=True)
    browser = Browser(width, height, profile)
    base = f"http://127.0.0.1:{port}/"
    try:
        browser.open_page()
        renderer = browser.evaluate(
            "(() => { const g = document.createElement('canvas').getContext('webgl2');"
            " return g ? g.getParameter(g.VERSION) : ''; })()")
        print(f"      WebGL: {renderer or 'none'}")
        browser.viewport(width, height)

        # 1. A script plays world 1 level 1 and quits.
        started = time.time()
        browser.send("Page.navigate", {"url": base + "?script=scripts/lamp.txt&world=1&level=1&seed=3"})
        first = wait_for(browser, "window.nbPage && window.nbPage.firstFrame", a.timeout)
        check(first is not None, "the page boots and draws its first frame")
        if first is not None:
            print(f"      first frame {first:.0f} ms after navigation started")
            browser.pump(4.5)  # into the level, with the lamp lit and turning
            shot = base64.b64decode(browser.send("Page.captureScreenshot", {"format": "png"})["data"])
            with open(os.path.join(shots, f"level-{width}x{height}.png"), "wb") as f:
                f.write(shot)
            w, h, values = png_luminance(shot)
            values.sort()
            median = values[len(values) // 2]
            lit = sum(1 for v in values if v > median + 40) / len(values)
            print(f"      screenshot {w}x{h}: median luminance {median}, {100 * lit:.1f}% of the field lit")
            # Lit, the beam's cone covers several per cent of the field; unlit only the player's sprite shows.
            check(lit >= 0.03, "the beam is brighter than the dark (3% of the field well above its median)")
        report_text = wait_for(browser, "window.nbPage && window.nbPage.report", a.timeout)
        check(report_text is not None, "the run ends and the page writes its report")
        if report_text:
            dom = browser.evaluate("document.getElementById('report').textContent")
            check(dom == report_text, "the report stands in <pre id=\"report\">")
            report = json.loads(report_text)
            check(report.get("result") == "quit", f"the script quits the run (result {report.get('result')!r})")
            settings = {s["key"]: s.get("int", s.get("string")) for s in report.get("settings", [])}
            check(settings.get("WebProbe") == 7, "the script's stored value is in the report's settings")
            check(report.get("activeScene", "") != "", f"a level scene was active ({report.get('activeScene')!r})")
            errors = [l["text"] for l in report.get("log", []) if l["level"] == "error"]
            check(not errors, "no errors in the game's log" + (f": {errors[:3]}" if errors else ""))
            if report.get("time", 0) > 0:
                print(f"      {report['frames']} frames in {report['time']:.1f} s of play: "
                      f"{report['frames'] / report['time']:.1f} fps at {width}x{height}")
        print(f"      page run took {time.time() - started:.1f} s")
        # The level's music and every effect are synthesized by the page's sound worker; this thread only
        # turns each into a chunk (or renders an effect that fires before its turn).
        sound = browser.evaluate("({held: nbPage.soundHeldMs, worker: nbPage.workerClips, now: nbPage.soundClips,"
                                 " long: nbPage.longTasks.map(t => t.ms)})")
        long_tasks = sorted(sound["long"], reverse=True)
        print(f"      sound: {sound['worker']} clips from the worker, {sound['now']} rendered at once; the longest "
              f"held the page for {sound['held']:.1f} ms. Long tasks over the run: {len(long_tasks)}, longest "
              + ", ".join(f"{ms:.0f}" for ms in long_tasks[:5]) + " ms")
        for line in browser.console:
            if "held a frame" in line:
                print("      " + line)
        check(sound["worker"] >= 1, "the sound worker renders the level's clips")
        check(sound["held"] < 50, "no clip holds the page's thread for 50 ms or more")
        if a.pictures:
            pictures(browser, base, shots, a.timeout)
            # The touches below aim at the test's own page size: the pictures left the viewport at theirs.
            browser.viewport(width, height)

        # 2. Two fingers, as on a phone: one held on the rotate button while another taps the lamp.
        touches(browser, base, a.timeout, width, height, check)
        mouse_and_keys(browser, base, a.timeout, width, height, check)

        # 3. The second world's scene comes with the downloadable content, through the browser's fetch.
        browser.send("Page.navigate", {"url": base + "?script=scripts/content.txt&world=2&level=1&seed=3"})
        content = wait_for(browser, "window.nbPage && window.nbPage.report", a.timeout)
        check(content is not None, "a level of the downloadable content starts and its script ends")
        if content:
            report = json.loads(content)
            check(report.get("result") == "quit" and "loadError" not in report,
                  f"the content downloads and its level plays (result {report.get('result')!r}, "
                  f"{report.get('loadError', 'no load error')})")
            print(f"      world 2 scene: {report.get('activeScene')!r}, {len(report.get('downloads', []))} download steps")

        # 4. A hidden page holds the game: its clock stands still until the page shows again. The same run
        # once shown throughout tells what the clock loses anyway (start-up, sound renders on this thread).
        lost = {}
        for hide in (False, True):
            browser.send("Page.navigate", {"url": base + "?script=scripts/hold.txt&world=1&level=1&seed=3"})
            if not wait_for(browser, "window.nbPage && window.nbPage.firstFrame", a.timeout):
                check(False, "the page for the hidden-page check boots")
                break
            shown_at = time.time()
            browser.pump(1)
            if hide:
                browser.evaluate("(() => { Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                                 " document.dispatchEvent(new Event('visibilitychange')); })()")
                browser.pump(3)
                browser.evaluate("(() => { Object.defineProperty(document, 'hidden', {configurable: true, get: () => false});"
                                 " document.dispatchEvent(new Event('visibilitychange')); })()")
            held = wait_for(browser, "window.nbPage && window.nbPage.report", a.timeout)
            if not held:
                check(False, "the hidden-page check's run ends")
                break
            lost[hide] = time.time() - shown_at - json.loads(held).get("time", 0)
        if len(lost) == 2:
            print(f"      the game's clock lost {lost[False]:.1f} s shown throughout, {lost[True]:.1f} s hidden for 3 s")
            check(lost[True] - lost[False] >= 2, "a hidden page holds the game's time")

        # 5. A reload keeps the stored value (IndexedDB).
        browser.send("Page.navigate", {"url": base + "?script=scripts/reload.txt&world=1&level=1&seed=3"})
        reloaded = wait_for(browser, "window.nbPage && window.nbPage.report", a.timeout)
        check(reloaded is not None, "the reloaded page runs its script to the end")
        if reloaded:
            settings = {s["key"]: s.get("int", s.get("string")) for s in json.loads(reloaded).get("settings", [])}
            check(settings.get("WebProbe") == 7, "after a reload the stored value is still there")
        # 6. The game's own start (logo, terms, into the tutorial) and survival, each as the page's address
        # asks for it. The boot goes in a browser of its own: a first visit, nothing stored yet (this profile
        # has a saved level by now, which the boot would resume instead of showing the terms).
        # The menus go in a fresh browser too: a returning player's start, set by their script, with no
        # saved level for the boot to resume.
        for name, query, scene, fresh in (
                ("boot", "?boot=1&script=scripts/boot.txt", "Tutorial", True),
                ("menus", "?boot=1&script=scripts/menus.txt", "neighborhood", True),
                ("survival", "?survival=1&script=scripts/survival.txt&seed=3", "Old Gas Station", False)):
            if not fresh:
                page_report(name, browser, base + query, scene, a.timeout, check)
                continue
            first_profile = tempfile.mkdtemp(prefix="nb-chromium-")
            first = Browser(width, height, first_profile)
            try:
                first.open_page()
                first.viewport(width, height)
                page_report(name, first, base + query, scene, a.timeout, check)
            finally:
                first.close()
                shutil.rmtree(first_profile, ignore_errors=True)
        store_errors = browser.evaluate("window.nbPage ? window.nbPage.storeErrors : []")
        check(not store_errors, f"the store took every write ({store_errors})")
    except Exception as e:  # a page that does not load, a browser that does not answer
        check(False, f"the browser session: {e}")
    finally:
        browser.close()
    # 7. A browser without WebGL gets a message instead of a black page.
    bare_profile = tempfile.mkdtemp(prefix="nb-chromium-")
    bare = None
    try:
        bare = Browser(width, height, bare_profile, ["--disable-3d-apis"])
        bare.open_page()
        bare.send("Page.navigate", {"url": base})
        said = wait_for_message(bare, 30)
        check("WebGL 2" in said, f"without WebGL the page says so ({said[:60]!r})")
    except Exception as e:
        check(False, f"the browser session without WebGL: {e}")
    finally:
        if bare:
            bare.close()
        shutil.rmtree(bare_profile, ignore_errors=True)
        server.terminate()
        server.wait(timeout=10)
        if failures:
            print("browser console (last lines):")
            for line in browser.console[-30:]:
                print("  " + line[:300] + (" …" if len(line) > 300 else ""))
        if not a.shots:
            shutil.rmtree(profile, ignore_errors=True)
    print("browser test: " + ("passed" if not failures else f"{len(failures)} checks failed"))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
