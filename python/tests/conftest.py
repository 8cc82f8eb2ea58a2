"""Fixtures of the kovalin tests: a Lorenz series made by the module itself, saved as an NLD file
that the kovcli verbs read too."""
import os
import subprocess

import numpy as np
import pytest

import kovalin

LORENZ = dict(x="10*(y-x)", y="x*(28-z)-y", z="x*y-8/3*z", dt=0.01, accuracy=0.001)


@pytest.fixture(scope="session")
def lorenz_file(tmp_path_factory):
    """A 4096-row Lorenz series as an NLD file; the module's load gives the array the verbs see."""
    path = str(tmp_path_factory.mktemp("series") / "lorenz.nld")
    f = kovalin.flow(size=4096, **LORENZ)
    kovalin.save(path, f.series, f.t_sec)
    return path


@pytest.fixture(scope="session")
def noise_file(tmp_path_factory):
    """4096 values of Gaussian white noise as an NLD file: what the estimators warn of or refuse."""
    path = str(tmp_path_factory.mktemp("series") / "noise.nld")
    kovalin.save(path, np.random.default_rng(1).normal(size=4096), 1.0)
    return path


def warned(verb, warnings):
    """The standard error of a verb that printed these warnings."""
    return "".join(f"kovcli {verb}: warning: {w}\n" for w in warnings)


@pytest.fixture(scope="session")
def lorenz(lorenz_file):
    array, t_sec, _labels = kovalin.load(lorenz_file)
    return array, t_sec


def kovcli(*args, check=True):
    """Runs a kovcli verb; returns (exit status, standard output, standard error)."""
    # Trace files of the designed jobs land in the working folder, where the tests compare them.
    env = dict(os.environ, KOV_TRACE_DIR=os.getcwd())
    p = subprocess.run([os.environ["KOVCLI"], *map(str, args)], capture_output=True, text=True,
                       env=env)
    if check and p.returncode != 0:
        raise AssertionError(f"kovcli {args} failed: {p.stderr}")
    return p.returncode, p.stdout, p.stderr


def read_columns(path):
    """The tab-separated columns a verb's -o writes under its header line, as floats."""
    with open(path, encoding="utf-8") as f:
        rows = [line.split("\t") for line in f.read().splitlines()[1:]]
    return np.array(rows, dtype=float)
