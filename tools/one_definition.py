#!/usr/bin/python3
"""Checks that every program and library of a build folder has one definition per name.

A data object with linkage (a constant or other inline variable, a static data member of
a template, a virtual table, type information) that more than one of a link's objects
define must be the same object in all of them: the same size, the same bytes and the
same references. The linker keeps one such definition and drops the others without a
word, so two different definitions of one name (two headers giving a constant of one
name two different texts) leave the code compiled against the dropped one working on
the kept one, with the sizes and values it was compiled with.

usage: one_definition.py <build folder>

The links (programs, shared libraries and plug-ins) and the objects each one takes,
directly and through the build's own static libraries, are read from the folder's
build.ninja (a link whose output was not built, a target left out of the default build,
is left out); the objects' symbols, bytes and relocations through pyelftools. Prints
every clash (the name, the link, and the differing definitions with their objects) and
ends with status 1 when there is one, 2 when the folder cannot be read or holds no
built program or library.
"""
import os
import re
import sys
from collections import defaultdict
from concurrent.futures import ProcessPoolExecutor

from elftools.elf.constants import SH_FLAGS
from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection
from elftools.elf.sections import SymbolTableSection

# The symbol bindings of names that other objects can see.
SHARED_BINDINGS = {"STB_GLOBAL", "STB_WEAK", "STB_GNU_UNIQUE", "STB_LOOS"}


def ninja_builds(path):
    """Yields (outputs, rule, explicit inputs, implicit inputs) of each build statement."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("$\n", "")
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        # "$ " and "$:" escape a blank and a colon in paths.
        line = line[len("build "):].replace("$ ", "\0").replace("$:", "\1")
        outputs, _, rest = line.partition(":")
        words = [w.replace("\0", " ").replace("\1", ":") for w in rest.split()]
        if not words:
            continue
        rule, inputs = words[0], words[1:]
        explicit, implicit = [], []
        target = explicit
        for word in inputs:
            if word == "|":
                target = implicit
            elif word == "||":
                break
            else:
                target.append(word)
        yield outputs.split()[0].replace("\0", " ").replace("\1", ":"), rule, explicit, implicit


def links_of(build):
    """{link output: [object files]} for every program and shared library the build made."""
    archives, links = {}, {}
    for output, rule, explicit, implicit in ninja_builds(os.path.join(build, "build.ninja")):
        if "_STATIC_LIBRARY_LINKER__" in rule:
            archives[output] = [w for w in explicit if w.endswith(".o")]
        elif "_LINKER__" in rule:
            links[output] = (explicit, implicit)
    result = {}
    for output, (explicit, implicit) in links.items():
        if not os.path.exists(os.path.join(build, output)):
            continue
        objects = [w for w in explicit if w.endswith(".o")]
        for library in explicit + implicit:
            objects += archives.get(library, [])
        result[output] = sorted(set(objects))
    return result


def referenced(elf, symtab, sections, relocation):
    """What a relocation in a data object refers to, comparable between objects."""
    symbol = symtab.get_symbol(relocation["r_info_sym"])
    addend = relocation["r_addend"] if relocation.is_RELA() else 0
    if symbol["st_info"]["type"] != "STT_SECTION":
        return (symbol.name, addend)
    section = sections[symbol["st_shndx"]]
    flags = section["sh_flags"]
    if flags & SH_FLAGS.SHF_MERGE and flags & SH_FLAGS.SHF_STRINGS:
        data = section.data()
        return ("string", data[addend:data.find(b"\0", addend)])
    # Another object's local data: its place differs from object to object.
    return ("section", re.sub(r"\.\d+$", "", section.name))


def definitions(path):
    """{name: (size, bytes, references)} of the shared data objects an object file defines."""
    result = {}
    with open(path, "rb") as f:
        elf = ELFFile(f)
        sections = list(elf.iter_sections())
        symtab = next((s for s in sections if isinstance(s, SymbolTableSection)), None)
        if symtab is None:
            return result
        relocations = defaultdict(list)
        for section in sections:
            if isinstance(section, RelocationSection) and section["sh_info"] < len(sections):
                relocations[section["sh_info"]].append(section)
        for symbol in symtab.iter_symbols():
            info = symbol["st_info"]
            index = symbol["st_shndx"]
            if info["type"] != "STT_OBJECT" or info["bind"] not in SHARED_BINDINGS or not isinstance(index, int):
                continue
            section = sections[index]
            start, size = symbol["st_value"], symbol["st_size"]
            data = b"\0" * size if section["sh_type"] == "SHT_NOBITS" else section.data()[start:start + size]
            refs = []
            for rel_section in relocations.get(index, []):
                for rel in rel_section.iter_relocations():
                    if start <= rel["r_offset"] < start + size:
                        refs.append((rel["r_offset"] - start, rel["r_info_type"],
                                     referenced(elf, symtab, sections, rel)))
            result[symbol.name] = (size, data, tuple(sorted(refs)))
    return result


def describe(definition):
    size, data, refs = definition
    text = data[:48].decode("latin-1").encode("unicode_escape").decode("ascii")
    return f"{size} bytes \"{text}{'...' if size > 48 else ''}\"" + (f", {len(refs)} references" if refs else "")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[0] + "\nusage: one_definition.py <build folder>", file=sys.stderr)
        return 2
    build = sys.argv[1]
    try:
        links = links_of(build)
    except OSError as e:
        print(f"one_definition.py: {e}", file=sys.stderr)
        return 2
    if not links:  # nothing built (or no Ninja build): nothing was checked
        print(f"one_definition.py: no program or library built in {build}", file=sys.stderr)
        return 2
    # Each object is read once, the objects side by side.
    objects = sorted({obj for objs in links.values() for obj in objs})
    with ProcessPoolExecutor() as pool:
        read = pool.map(definitions, [os.path.join(build, obj) for obj in objects], chunksize=8)
        cache = dict(zip(objects, read))
    clashes = 0
    for link, objects in sorted(links.items()):
        seen = defaultdict(dict)  # name: {definition: [objects]}
        for obj in objects:
            for name, definition in cache[obj].items():
                seen[name].setdefault(definition, []).append(obj)
        for name, variants in sorted(seen.items()):
            if len(variants) < 2:
                continue
            clashes += 1
            print(f"{link}: {name} has {len(variants)} different definitions:")
            for definition, where in variants.items():
                print(f"  {describe(definition)} in {', '.join(where[:3])}{' ...' if len(where) > 3 else ''}")
    print(f"{len(links)} links, {len(cache)} objects: "
          + (f"{clashes} names defined differently" if clashes else "one definition per name"))
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
