"""Writes kovalin.pyi from the module's own tables (kovalin._tables, kovalin._results)."""
import sys

import kovalin


def function_stub(t):
    params = [t["positional"]] if t["positional"] else []
    if t["options"]:
        params.append("*")
    for name, typ, default, _help in t["options"]:
        params.append(f"{name}: {typ}" + (f" = {default}" if default else ""))
    doc = kovalin.__dict__[t["name"]].__doc__.split("\n", 2)[-1].strip()
    return (f"def {t['name']}({', '.join(params)}) -> {t['returns']}:\n"
            f'    """{doc}"""\n    ...\n')


def result_stub(name, doc, fields):
    lines = [f"class {name}:", f'    """{doc}"""']
    lines += [f"    {field}: {typ}" for field, typ in fields]
    return "\n".join(lines) + "\n"


def main(path):
    parts = ['"""Kovalin\'s analyses on NumPy arrays (generated from the option tables)."""',
             "import numpy", "",
             "class RefusedError(ValueError): ...", ""]
    parts += [result_stub(*r) for r in kovalin._results]
    parts += [function_stub(t) for t in kovalin._tables]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main(sys.argv[1])
