"""The Windows installer as a user meets it, under wine in a fresh prefix on a virtual X display:
installed silently (/S), the Start-menu shortcut, the entry among the installed programs, the
installed program run (its window shows the program's icon; a key ends it with status 0), a
second silent install over the first, and the silent uninstall, which must leave nothing behind:
no program folder, no shortcut, no registry key.

usage: test_installer.py BUILD_DIR   (the cross build, after cpack; takes about a minute)
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from xsession import Display, Program  # noqa: E402

sys.path.insert(0, HERE)
import pe  # noqa: E402

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarn"
VENDOR_KEY = r"HKLM\Software\The Zarn developers"
INSTALLED = ["LICENSE.txt", "README.txt", "Uninstall.exe", "copyright.txt", "zarn.exe"]
START = time.monotonic()


def step(text):
    print(f"== installer: {text} ({time.monotonic() - START:.0f} s)", flush=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Prefix:
    """A wine prefix of our own; the programs it runs show on `display`."""

    def __init__(self, path, display):
        shutil.rmtree(path, ignore_errors=True)
        self.path = path
        self.drive_c = os.path.join(path, "drive_c")
        # No Mono or Gecko to offer (their dialogs would wait for an answer), and no menu entries
        # written into the host's desktop for the shortcuts the installer makes.
        self.env = dict(display.env, WINEPREFIX=path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d")
        self.run("wineboot", "--init", timeout=180)
        self.wait()

    def run(self, *args, timeout=120):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=timeout)

    def wine(self, program, *args, timeout=120):
        """Runs a Windows program by its absolute path (a 64-bit-only wine needs that)."""
        return self.run("wine", program, *args, timeout=timeout)

    def wait(self):
        """Until every program of the prefix has ended and the registry is saved."""
        self.run("wineserver", "-w", timeout=120)

    def unix(self, windows_path):
        check(windows_path[:3].upper() == "C:\\", windows_path)
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def reg_query(self, key):
        """{value name: data} of a registry key, or None if there is no such key."""
        r = self.run("wine", "reg", "query", key)
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.splitlines():
            m = re.match(r"^\s+(.+?)\s+(REG_\w+)\s+(.*)$", line)
            if m:
                values[m.group(1)] = m.group(3)
        return values

    def registry_text(self):
        text = ""
        for name in ("system.reg", "user.reg"):
            with open(os.path.join(self.path, name), encoding="utf-8", errors="replace") as f:
                text += f.read()
        return text

    def files(self):
        found = set()
        for root, dirs, names in os.walk(self.drive_c):
            for name in dirs + names:
                found.add(os.path.relpath(os.path.join(root, name), self.drive_c))
        return found


def shortcuts(prefix):
    """The Start-menu folders named Zarn, for all users and for the user."""
    menus = [os.path.join(prefix.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")]
    users = os.path.join(prefix.drive_c, "users")
    for user in os.listdir(users):
        menus.append(os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs"))
    return [os.path.join(m, "Zarn") for m in menus if os.path.isdir(os.path.join(m, "Zarn"))]


def window_icons(display, window):
    """{(width, height): [ARGB, ...]} of the window's _NET_WM_ICON."""
    raw = display.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "$0+", "_NET_WM_ICON")
    values = [int(v) & 0xFFFFFFFF for v in raw.partition("_NET_WM_ICON")[2].replace(",", " ").split()]
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        icons[(w, h)] = values[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


def drawn_icon(build, size):
    """The icon zarn-icons drew at `size`, as ARGB values."""
    png = os.path.join(build, "native", "tools", "hicolor", f"{size}x{size}", "apps", "zarn.png")
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=30).stdout
    return [rgba[k + 3] << 24 | rgba[k] << 16 | rgba[k + 1] << 8 | rgba[k + 2] for k in range(0, len(rgba), 4)]


def main(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)
    installer = os.path.join(build, f"Zarn-{version}-win64.exe")
    with zipfile.ZipFile(os.path.join(build, f"Zarn-{version}-win64.zip")) as z:
        shipped_exe = z.read("zarn.exe")
    display = Display()
    prefix_path = os.path.join(build, "installer-prefix")
    try:
        step("a fresh wine prefix")
        prefix = Prefix(prefix_path, display)
        check(prefix.reg_query(UNINSTALL_KEY) is None, "the fresh prefix has Zarn already")
        before = prefix.files()

        step(f"silent install of {os.path.basename(installer)}")
        r = prefix.wine(installer, "/S")
        check(r.returncode == 0, f"the installer ended with {r.returncode}: {r.stderr}")
        prefix.wait()
        folder = prefix.unix(r"C:\Program Files\Zarn")
        check(os.path.isdir(folder), "no C:\\Program Files\\Zarn")
        check(sorted(os.listdir(folder)) == INSTALLED, f"installed: {sorted(os.listdir(folder))}")
        with open(os.path.join(folder, "zarn.exe"), "rb") as f:
            installed_exe = f.read()
        check(pe.without_stamp(installed_exe) == pe.without_stamp(shipped_exe),
              "the installed zarn.exe is not the zip's")
        check(not os.path.exists(prefix.unix(r"C:\Program Files (x86)\Zarn")), "installed as a 32-bit program")

        step("the Start-menu shortcut")
        menus = shortcuts(prefix)
        check(len(menus) == 1, f"Start-menu folders named Zarn: {menus}")
        link = os.path.join(menus[0], "Zarn.lnk")
        check(os.path.isfile(link), f"no {link}")
        with open(link, "rb") as f:
            data = f.read()
        target = r"C:\Program Files\Zarn\zarn.exe"
        check(target.encode() in data or target.encode("utf-16-le") in data, f"the shortcut does not lead to {target}")

        step("the entry among the installed programs")
        entry = prefix.reg_query(UNINSTALL_KEY)
        check(entry is not None, f"no {UNINSTALL_KEY}")
        expected = {"DisplayName": "Zarn", "DisplayVersion": version, "Publisher": "The Zarn developers",
                    "DisplayIcon": target, "UninstallString": '"C:\\Program Files\\Zarn\\Uninstall.exe"'}
        for name, value in expected.items():
            check(entry.get(name) == value, f"{name} is {entry.get(name)!r}, not {value!r}")
        check(os.path.isfile(prefix.unix(entry["UninstallString"].strip('"'))), "the uninstaller is missing")

        step("the installed program runs, shows its icon, and a key ends it")
        program = Program(display, subprocess.Popen(["wine", prefix.unix(target)], env=prefix.env,
                                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE), prefix.env)
        try:
            window = program.find_window(60, window_class="zarn.exe")
            icons = window_icons(display, window)
            check(icons, "the window has no icon")
            for (w, h), pixels in icons.items():
                check(w == h and pixels == drawn_icon(build, w), f"the window's {w} x {h} icon is not the program's")
            time.sleep(0.5)  # ticking: the key ends a running program, not one still starting
            program.key("a")
            status = program.wait_exit(15)
            check(status == 0, f"after a key the program's status is {status}")
        finally:
            program.stop()
        prefix.wait()

        step("a second silent install over the first")
        r = prefix.wine(installer, "/S")
        check(r.returncode == 0, f"the second install ended with {r.returncode}")
        prefix.wait()
        check(sorted(os.listdir(folder)) == INSTALLED, f"after the second install: {sorted(os.listdir(folder))}")
        check(len(shortcuts(prefix)) == 1 and prefix.reg_query(UNINSTALL_KEY) is not None,
              "the second install lost the shortcut or the entry")

        step("silent uninstall")
        r = prefix.wine(prefix.unix(r"C:\Program Files\Zarn\Uninstall.exe"), "/S")
        check(r.returncode == 0, f"the uninstaller ended with {r.returncode}")
        # The uninstaller runs on from a copy of itself in the temporary folder: wait for it.
        prefix.wait()
        check(not os.path.exists(folder), f"left behind: {os.listdir(folder) if os.path.isdir(folder) else folder}")
        check(shortcuts(prefix) == [], f"Start-menu folders left: {shortcuts(prefix)}")
        check(prefix.reg_query(UNINSTALL_KEY) is None, f"{UNINSTALL_KEY} is left")
        check(prefix.reg_query(VENDOR_KEY) is None, f"{VENDOR_KEY} is left")
        mentions = [line for line in prefix.registry_text().splitlines() if "zarn" in line.lower()]
        check(not mentions, f"the registry still names Zarn: {mentions[:5]}")
        # The one trace allowed: the folder the uninstaller ran its copy from, in the user's Temp, which
        # NSIS leaves to be deleted at the next start of Windows; it must be empty by now.
        left = sorted(path for path in prefix.files() - before
                      if not (re.fullmatch(r"users/[^/]+/Temp/~nsu\d*\.tmp", path)
                              and not os.listdir(os.path.join(prefix.drive_c, path))))
        check(not left, f"files left: {left}")
    except AssertionError as e:
        print(f"installer test FAILED: {e}\n(the prefix is kept: {prefix_path})", file=sys.stderr)
        return 1
    finally:
        display.close()
    shutil.rmtree(prefix_path, ignore_errors=True)
    step("passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    sys.exit(main(os.path.abspath(sys.argv[1])))
