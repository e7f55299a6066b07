#!/usr/bin/env python3
"""Writes installer/wizard/product/SndvlInstallMain.dfm, the setup program's main form:
the whole install definition of the product as form text. The file is kept in the tree;
run this again after changing the file lists below, the licence text or the theme picture.

usage: make_sndvl_definition.py <repository root>
"""
import struct
import sys
from pathlib import Path

STAGE = "C:\\SndvlDist"  # the build folder the distribution is staged in (make dist)
TYPES = "[itFull, itDefault, itCompact]"


def table(name, letters, ext=("svi", "svd"), upper=False, blob=False):
    exts = list(ext) + [f"m{l}{n}" for l in letters for n in (1, 2)] + (["blb"] if blob else [])
    return [f"{name}.{e.upper() if upper else e}" for e in exts]


# name, container, description, DestDir, DestDirType (None: absolute), Include, source folder, files
DIRECTORIES = [
    ("idMiscellaneous", "Install1", "Uninstall", "\\Uninstall", "psContainerDestDir", True, "Uninstall",
     ["uninstall.exe"]),
    ("Directory", "Install1", "Sandrovel", "", "psContainerDestDir", True, "Docs", ["Readme.txt", "Licence.txt"]),
    ("Directory1", "Directory", "Quellant", "\\Quellant", "psContainerDestDir", True, "Quellant",
     ["Quellant.exe", "Quellant.hlp", "Quellant.cnt", "Template.lst"] + table("__flds", "ab", ("SVD", "_SV"), True)),
    ("Directory2", "Directory1", "Tables", "\\Tables", "psContainerDestDir", True, "Tables",
     table("Expenses", "abc", ("SVI", "SVD"), True)),
    ("System", "Directory", "System", "", "psSystem", True, "System", ["Sandrovel.dll"]),
    ("Demos", "Directory", "Demos", "\\Demos", "psContainerDestDir", True, "Demos",
     table("order", "a") + table("fish", "a", blob=True) + table("customer", "ab") + table("employee", "ab")
     + table("Expenses", "abc", ("SVI", "SVD"), True)
     + ["Fishfact.dpr", "Ffactwin.pas", "Ffactwin.dfm", "lookup.dpr", "lkup_dm.pas", "lkup_dm.dfm", "main.pas",
        "main.dfm"]),
    ("D3Base", "Directory", "Delphi3", "\\Delphi3", "psContainerDestDir", False, "Delphi3",
     ["Sandrovel.dcu", "SVcomm.dcu", "SVFilt.dcu", "SVImport.dcu", "wwSndvlD3.dpk", "sndvlD34.dpk", "svbCondDef.inc",
      "SVReg.dcr", "IPTemplate.pas"]),
    ("D4Base", "Directory", "Delphi4", "\\Delphi4", "psContainerDestDir", False, "Delphi4",
     ["SVReg.dcr", "sndvlD44.dpk", "wwSndvlD4.dpk", "svbCondDef.inc", "IPTemplate.pas", "cvMDetPropEd.dcu",
      "cvMDetPropEd.dfm", "cvMDetPropEd.pas", "SVImport.dcu", "SVcomm.dcu", "SVFilt.dcu", "Sandrovel.dcu"]),
    ("D3Full", "Directory", "D3Full", "\\Delphi3", "psContainerDestDir", False, "Delphi3",
     ["SVReg.dcu", "sndvlD34.dpl", "sndvlD34.dcp", "sndvlD34.dcu", "SVReg.pas", "SVcomm.pas", "SVFilt.pas",
      "SVImport.pas", "Sandrovel.pas"]),
    ("D4Full", "Directory", "D4Full", "\\Delphi4", "psContainerDestDir", False, "Delphi4",
     ["SVReg.dcu", "sndvlD44.bpl", "sndvlD44.dcu", "SVReg.pas", "SVcomm.pas", "SVFilt.pas", "SVImport.pas",
      "Sandrovel.pas"]),
    # The IDE help folders are absolute: the main form sets them to the IDE's folder + "\Help".
    # Each takes its files from a folder of its own: an archive member is named by its
    # source folder and file name, so two versions' help files must not share a folder.
    ("D3Help", "Directory", "D3Help", "\\Help", None, False, "Help\\Delphi3", ["Sndvl.hlp", "sndvl.cnt"]),
    ("D4Help", "Directory", "D4Help", "\\Help", None, False, "Help\\Delphi4", ["Sndvl.hlp", "sndvl.cnt"]),
]

SPECIFIERS = ["BDEDLL", "CommonFiles", "ContainerArchiveFile", "ContainerDestDir", "DesktopMenu", "InstallSource",
              "MainInstall", "ProgramFiles", "ProgramMenu", "StartMenu", "StartupMenu", "System", "MainArchiveFile",
              "Window"]
LANGUAGES = ["ChineseSimplified", "ChineseTraditional", "Czech", "Danish", "Dutch", "English", "French", "German",
             "Greek", "Hebrew", "Italian", "Japanese", "Korean", "NorwegianBokmal", "NorwegianNynorsk", "Polish",
             "Portugese", "Russian", "Spanish", "Vietnamese"]


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def theme_bitmap():
    """An 8-bit 117 by 290 picture: a blue gradient with a lighter band, as BMP bytes."""
    w, h = 117, 290
    palette = b"".join(bytes((min(255, 90 + i), min(255, 40 + i // 2), 10 + i // 4, 0)) for i in range(256))
    row = (w + 3) & ~3
    pixels = bytearray()
    for y in range(h):  # bottom-up rows
        for x in range(w):
            v = (y * 200) // h + (40 if 50 <= x <= 66 else 0)
            pixels.append(min(255, v))
        pixels.extend(b"\0" * (row - w))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return header + info + palette + bytes(pixels)


def binary(data, indent):
    hexed = data.hex().upper()
    lines = [hexed[i:i + 64] for i in range(0, len(hexed), 64)]
    return "{\r\n" + "".join(indent + "  " + line + "\r\n" for line in lines) + indent + "}"


def main(root):
    product = root / "installer/wizard/product"
    licence = (product / "Licence.txt").read_text(encoding="cp1252").splitlines()
    out = []
    add = out.append
    add("object MainForm: TMainForm")
    add("  OnCreate = FormCreate")
    add("  OnDestroy = FormDestroy")
    # The standard specifiers come first: a container made without them makes its own.
    for kind in SPECIFIERS:
        add(f"  object ps{kind}: Tps{kind}")
        add("  end")
    add("  object Install1: TInstall")
    add("    BuildInfo.AddUninstallOnCreate = False")
    add(f"    BuildInfo.BuildDirectory = {quote(STAGE + chr(92) + 'Build')}")
    add("    BuildInfo.OCXName = 'dnsetup'")
    add("    BuildInfo.SignCode = False")
    add("    DestDir = '\\Sandrovel'")
    add("    DestDirType = psProgramFiles")
    add("    DialogThemeBitmap = " + binary(theme_bitmap(), "    "))
    add("    HideMainForm = False")
    add("    Information.CompanyName = 'Corva Software'")
    add("    Information.ProductName = 'Sandrovel'")
    add("    Information.Version = '4.2'")
    add("    Reboot = False")
    add("    UseLoadingProgram = True")
    add("    OnBeforeNotifyGoodInstall = Install1BeforeNotifyGoodInstall")
    add("  end")
    add("  object MainTranslator: TTranslator")
    for lang in LANGUAGES:
        add(f"    lg{lang}.Font.Height = -11")
        add(f"    lg{lang}.Font.Name = 'MS Sans Serif'")
        add(f"    lg{lang}.FontOverride = False")
    add("  end")
    containers = ["Install1"] + [d[0] for d in DIRECTORIES]
    for i, name in enumerate(containers):
        add(f"  object psFileContainer{i if i else ''}: TpsFileContainer")
        add(f"    FileContainer = {name}")
        add("  end")
    uid = 0
    for name, container, desc, dest, desttype, include, source, files in DIRECTORIES:
        add(f"  object {name}: TInstallDirectory")
        add("    Tag = 1")
        add("    ArchiveFileType = psContainerArchiveFile")
        add(f"    Container = {container}")
        add(f"    Description = {quote(desc)}")
        if dest:
            add(f"    DestDir = {quote(dest)}")
        if desttype:
            add(f"    DestDirType = {desttype}")
        if not include:
            add("    Include = False")
        add(f"    InstallTypes = {TYPES}")
        add("  end")
    for name, container, desc, dest, desttype, include, source, files in DIRECTORIES:
        for file in files:
            stem = "".join(c if c.isalnum() else "_" for c in file)
            add(f"  object {name}_{stem}: TInstallFile")
            add("    ArchiveFileType = psContainerArchiveFile")
            add(f"    Container = {name}")
            add(f"    DestName = {quote(file)}")
            add("    DestDirType = psContainerDestDir")
            add(f"    FileName = {quote(file)}")
            add(f"    IncludeFromDir = {quote(STAGE + chr(92) + source)}")
            add(f"    InstallTypes = {TYPES}")
            if file.lower().endswith((".hlp", ".cnt")):
                add("    RegisterAsHelp = True")
            if file == "Sandrovel.dll":
                # Streamed values are not touched by the file-type defaults, so the system
                # library's sharing rules are written out here.
                add("    OverwriteMode = owVersionDate")
                add("    UpdateDLLCounter = True")
            add(f"    UniqueID = {uid}")
            add("  end")
            uid += 1
    registries = [
        ("CompanyNameReg", "ksCompanyName", None, None),
        ("ProductNameReg", "ksProductName", None, None),
        ("VersionReg", "ksVersion", None, ("RootDir", "'%p'", "psFileContainer2")),
        ("InstallRegistry", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant", ("", "''", None)),
        ("InstallRegistry1", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant\\TbPrefs", None),
        ("InstallRegistry2", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant\\Settings", None),
    ]
    for name, key_kind, key, entry in registries:
        add(f"  object {name}: TInstallRegistry")
        add("    Container = Install1")
        add(f"    InstallTypes = {TYPES}")
        add(f"    KeySpecifierType = {key_kind}")
        if key:
            add(f"    Key = {quote(key)}")
            add("    RootKey = hkCurrentUser")
        if entry:
            ident, text, path_specifier = entry
            add("    Entries = <")
            add("      item")
            add("        EntryType = retText")
            add(f"        Ident = {quote(ident)}")
            if path_specifier:
                add(f"        PathSpecifier = {path_specifier}")
            add(f"        Text = {text}")
            add("      end>")
        add("  end")
    managers = ["dmBeforeInstall", "dmAfterGoodInstall", "dmAfterBadInstall", "dmDuringCopyFiles", "dmChangeDisk",
                "dmReboot"]
    for i, kind in enumerate(managers):
        add(f"  object DialogManager{i if i else ''}: TDialogManager")
        add("    Container = Install1")
        add(f"    ManagerType = {kind}")
        add("  end")
    dialogs = [
        ("LicenseDlg", "TLicenseDlg", "DialogManager", ["Order = 10"]),
        ("SelectDestinationDlg", "TSelectDestinationDlg", "DialogManager", ["Order = 35"]),
        ("BadInstallationDlg", "TBadInstallationDlg", "DialogManager2", ["Order = 10"]),
        ("CopyFileDlg", "TCopyFileDlg", "DialogManager3", ["RelativeLeftOffset = 0"]),
        ("ChangeDiskDlg", "TChangeDiskDlg", "DialogManager4", []),
        ("RebootDlg", "TRebootDlg", "DialogManager5", ["Order = 10"]),
        ("InstallStatusDlg", "TInstallStatusDlg", None, []),
    ]
    for name, cls, manager, extra in dialogs:
        add(f"  object {name}: {cls}")
        add("    Container = Install1")
        if manager:
            add(f"    DialogManager = {manager}")
        add("    OverrideMainTranslator = False")
        for line in extra:
            add("    " + line)
        if cls == "TLicenseDlg":
            add("    LicenseAgreement.Strings = (")
            for line in licence:
                add("      " + quote(line))
            out[-1] += ")"
        add("  end")
    add("end")
    (product / "SndvlInstallMain.dfm").write_bytes(("\r\n".join(out) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    main(Path(sys.argv[1]))
