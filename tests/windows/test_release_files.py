"""The Windows release files as they are shipped, read without running them: the portable zip's
contents, and the program in it (64-bit, GUI subsystem, no DLL of its own to carry, its icon,
version information and manifest), and the installer (a 64-bit program too).

usage: test_release_files.py BUILD_DIR   (the cross build, after cpack)
"""

import os
import re
import sys
import unittest
import xml.dom.minidom
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = None

# What a program may import and still run on a bare Windows: the system's own DLLs. A C++ runtime
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) would have to travel beside it.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
               "comctl32.dll", "winmm.dll", "msvcrt.dll", "ucrtbase.dll"}
ICON_SIZES = [16, 24, 32, 48, 64, 256]


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ReleaseFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = project_version()
        cls.zip_path = os.path.join(BUILD, f"Zarn-{cls.version}-win64.zip")
        cls.installer_path = os.path.join(BUILD, f"Zarn-{cls.version}-win64.exe")
        with zipfile.ZipFile(cls.zip_path) as z:
            cls.zip_files = {info.filename: z.read(info) for info in z.infolist()}
        cls.exe = pe.PeFile(cls.zip_files["zarn.exe"])
        cls.resources = cls.exe.resources()

    def test_zip_holds_the_program_and_its_texts_and_nothing_else(self):
        self.assertEqual(sorted(self.zip_files), ["LICENSE.txt", "README.txt", "copyright.txt", "zarn.exe"])
        for name, source in (("LICENSE.txt", "LICENSE"), ("README.txt", "README.md"),
                             ("copyright.txt", "packaging/copyright")):
            self.assertEqual(self.zip_files[name], read(os.path.join(SOURCE, source)), name)

    def test_program_is_a_64_bit_gui_program_that_needs_only_system_dlls(self):
        self.assertEqual(self.exe.machine, pe.MACHINE_AMD64)
        self.assertEqual(self.exe.subsystem, pe.SUBSYSTEM_GUI)
        dlls = {name.lower() for name in self.exe.imported_dlls()}
        self.assertIn("user32.dll", dlls)
        self.assertLessEqual(dlls, SYSTEM_DLLS, f"not system DLLs: {sorted(dlls - SYSTEM_DLLS)}")
        # Shipped stripped: the build's copy keeps its symbols, the zip's does not.
        self.assertLess(len(self.zip_files["zarn.exe"]), os.path.getsize(os.path.join(BUILD, "zarn.exe")))

    def test_icon_is_the_drawn_icon_at_every_size(self):
        group = pe.icon_group(self.resources[(pe.RT_GROUP_ICON, 1)])
        self.assertEqual([(w, h, bits) for w, h, bits, _ in group], [(s, s, 32) for s in ICON_SIZES])
        for (size, _, _, ident) in group:
            drawn = read(os.path.join(BUILD, "native", "tools", "hicolor", f"{size}x{size}", "apps", "zarn.png"))
            self.assertEqual(self.resources[(pe.RT_ICON, ident)], drawn, f"the {size} px icon")
        # The .ico the installer shows is the same icon.
        ico = pe.ico_images(read(os.path.join(BUILD, "packaging", "windows", "zarn.ico")))
        self.assertEqual([image for _, _, _, image in ico], [self.resources[(pe.RT_ICON, g[3])] for g in group])

    def test_version_information(self):
        file_version, product_version, strings = pe.version_info(self.resources[(pe.RT_VERSION, 1)])
        quad = tuple(int(part) for part in self.version.split(".")) + (0,)
        self.assertEqual(file_version, quad)
        self.assertEqual(product_version, quad)
        copyright_line = re.search(r"^Copyright: (.*)$", read(os.path.join(SOURCE, "packaging", "copyright")).decode(),
                                   re.M).group(1)
        self.assertEqual(strings, {
            "CompanyName": "The Zarn developers", "FileDescription": "Zarn wire-frame globe",
            "FileVersion": self.version, "InternalName": "zarn", "LegalCopyright": "Copyright " + copyright_line,
            "OriginalFilename": "zarn.exe", "ProductName": "Zarn", "ProductVersion": self.version})

    def test_manifest(self):
        manifest = self.resources[(pe.RT_MANIFEST, 1)].decode()
        self.assertEqual(manifest, read(os.path.join(BUILD, "packaging", "windows", "zarn.manifest")).decode())
        self.assertNotIn("@", manifest, "a placeholder left unfilled")
        self.assertIn(f'version="{self.version}.0"', manifest)
        for setting in (">PerMonitorV2</dpiAwareness>", ">true/pm</dpiAware>", ">UTF-8</activeCodePage>",
                        'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
            self.assertIn(setting, manifest)
        # Well-formed: Windows refuses to start a program whose manifest is not.
        xml.dom.minidom.parseString(manifest.encode())

    def test_installer_is_a_64_bit_program(self):
        installer = pe.PeFile(read(self.installer_path))
        self.assertEqual(installer.machine, pe.MACHINE_AMD64)
        self.assertEqual(installer.subsystem, pe.SUBSYSTEM_GUI)
        # It carries the program's icon.
        self.assertIn(self.resources[(pe.RT_ICON, 1)], read(self.installer_path))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
