#!/usr/bin/env python3
"""Stages the product's files into the folder the setup program's build takes them from
(C:\\SndvlDist on the machine): every file the install definition names, under the source
folder the definition gives it, from this project's built deliverables. The folder list
is the definition generator's own (make_sndvl_definition.py), so the two cannot drift.

  Uninstall\\uninstall.exe            the uninstall program
  Docs\\Readme.txt, Licence.txt        the product's readme and licence texts
  Quellant\\Quellant.exe, .hlp, .cnt  the application, its help page and contents,
    Template.lst, __flds.*            its table templates and the designer's scratch table
  Tables\\Expenses.*, Demos\\*         the demo tables made by svdemotables
  System\\Sandrovel.dll                the engine library
  Delphi3\\sndvlD34.dpl,               the two design-time packages
    Delphi4\\sndvlD44.bpl
  Help\\Delphi3, Help\\Delphi4          the component's help page and contents, per IDE version
The IDE's package sources and compiled units, and the sample projects' sources, have no
counterpart in this project: each gets a small text that says what it stands for.

usage: stage_sndvl_dist.py --out <folder> --quellant <file> --quellant-help <file>
         --template <file> --engine <file> --d44 <file> --d34 <file> --uninstall <file>
         --demotables <program> --component-help <file> --product <folder>
The output folder is emptied first. Ends with status 1 and the missing files when a file
of the definition could not be staged.
"""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_sndvl_definition import DIRECTORIES  # noqa: E402


# The IDE's own file kinds: package and unit sources, forms, compiled units and packages,
# palette resources and include files.
STAND_IN_EXTENSIONS = {".pas", ".dpk", ".dpr", ".dfm", ".dcu", ".dcp", ".dcr", ".inc"}


def contents(help_name, title):
    """A help contents file: the help file it belongs to, its title and its topics."""
    lines = [f":Base {help_name}", f":Title {title}", f"1 {title}", "2 Contents=contents"]
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def stand_in(name):
    return (f"{{ {name}: stand-in for the IDE file of this name; the component is built as the "
            "design-time packages sndvlD44.bpl and sndvlD34.dpl. }\r\n").encode("cp1252")


def folder_of(source):
    """The host folder below the stage root for a definition source folder."""
    return Path(*source.split("\\"))


def main():
    p = argparse.ArgumentParser()
    for name in ("out", "quellant", "quellant-help", "template", "engine", "d44", "d34", "uninstall", "demotables",
                 "component-help", "product"):
        p.add_argument("--" + name, required=True)
    a = p.parse_args()
    out = Path(a.out)
    if out.exists():
        shutil.rmtree(out)

    def put(source, name, data=None, copy_from=None):
        target = out / folder_of(source) / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if copy_from is not None:
            shutil.copyfile(copy_from, target)
        else:
            target.write_bytes(data)

    # The tables, made once through the engine and copied where the definition wants them.
    with tempfile.TemporaryDirectory() as work:
        demos, scratch = Path(work, "demos"), Path(work, "scratch")
        demos.mkdir()
        scratch.mkdir()
        subprocess.run([a.demotables, str(demos)], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([a.demotables, "--scratch", str(scratch)], check=True, stdout=subprocess.DEVNULL)
        built = {f.name: f for f in list(demos.iterdir()) + list(scratch.iterdir())}
        product = Path(a.product)
        real = {
            "uninstall.exe": a.uninstall,
            "Readme.txt": product / "Readme.txt",
            "Licence.txt": product / "Licence.txt",
            "Quellant.exe": a.quellant,
            "Quellant.hlp": a.quellant_help,
            "Template.lst": a.template,
            "Sandrovel.dll": a.engine,
            "sndvlD44.bpl": a.d44,
            "sndvlD34.dpl": a.d34,
            "Sndvl.hlp": a.component_help,
        }
        made = {
            "Quellant.cnt": contents("Quellant.hlp", "Quellant Help"),
            "sndvl.cnt": contents("Sndvl.hlp", "Sandrovel Help"),
        }
        for _, _, _, _, _, _, source, files in DIRECTORIES:
            for name in files:
                if name in real:
                    put(source, name, copy_from=real[name])
                elif name in made:
                    put(source, name, made[name])
                elif name in built:
                    put(source, name, copy_from=built[name])
                elif Path(name).suffix.lower() in STAND_IN_EXTENSIONS:
                    put(source, name, stand_in(name))

    missing = [f"{source}\\{name}" for _, _, _, _, _, _, source, files in DIRECTORIES for name in files
               if not (out / folder_of(source) / name).is_file()]
    if missing:
        print("Not staged: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
