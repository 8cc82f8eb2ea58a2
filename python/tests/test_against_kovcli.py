"""Every function gives the numbers of its kovcli verb on the same file."""
import wave

import numpy as np
import pytest

import kovalin
from conftest import LORENZ, kovcli, read_columns, warned


def assert_same(a, b):
    np.testing.assert_array_equal(np.asarray(a, dtype=float), np.asarray(b, dtype=float))


def mi_summary(r):
    return (f"first_minimum: {r.first_minimum}\nmi_floor: {r.mi_floor:.6f}\n"
            f"decay_delay: {r.decay_delay}\n")


def fnn_summary(r):
    return f"fnn_dim: {r.fnn_dim}\ncao_dim: {r.cao_dim}\ncao_e2_min: {r.cao_e2_min:.6f}\n"


def test_mi(lorenz, lorenz_file, tmp_path):
    x, _ = lorenz
    out = tmp_path / "mi.txt"
    _, stdout, stderr = kovcli("mi", lorenz_file, "--max-delay", 60, "--bins", 20, "-o", out)
    r = kovalin.mi(x, max_delay=60, bins=20)
    assert (stdout, stderr) == (mi_summary(r), warned("mi", r.warnings))
    assert_same(read_columns(out)[:, 2], r.information)


def test_fnn(lorenz, lorenz_file, tmp_path):
    x, _ = lorenz
    out = tmp_path / "fnn.txt"
    _, stdout, stderr = kovcli("fnn", lorenz_file, "--delay", 10, "--dim-max", 6, "-o", out)
    r = kovalin.fnn(x, delay=10, dim_max=6)
    assert (stdout, stderr) == (fnn_summary(r), warned("fnn", r.warnings))
    curves = np.column_stack([r.fnn, r.fnn_distance, r.fnn_size, r.E1, r.E2])
    assert_same(read_columns(out)[:, 1:], curves)


def test_warnings_on_noise_are_the_command_line_s(noise_file):
    """mi's noise floor, Cao's random-looking series and a given plateau beyond 2 log10 N."""
    x = kovalin.load(noise_file)[0]
    cases = [(["mi"], kovalin.mi(x), mi_summary),
             (["fnn", "--delay", 1, "--dim-max", 5], kovalin.fnn(x, delay=1, dim_max=5),
              fnn_summary),
             (["d2", "--delay", 1, "--dim-max", 9, "--plateau", "0.5:2"],
              kovalin.d2(x, delay=1, dim_max=9, plateau=(0.5, 2)), None)]
    for args, r, summary in cases:
        assert r.warnings
        _, stdout, stderr = kovcli(args[0], noise_file, *args[1:])
        assert stderr == warned(args[0], r.warnings)
        assert summary is None or stdout == summary(r)


def test_d2(lorenz, lorenz_file, tmp_path):
    x, t_sec = lorenz
    out = tmp_path / "d2.txt"
    _, stdout, stderr = kovcli("d2", lorenz_file, "--delay", 10, "--dim-max", 5, "-o", out)
    r = kovalin.d2(x, delay=10, dim_max=5, t_sec=t_sec)
    lo, hi = r.plateau
    exact = "" if r.exact_up_to is None else f"exact_up_to: {r.exact_up_to:.10g}\n"
    assert stdout == (f"d2: {r.d2:.4f}\nk2_nats: {r.k2_nats:.4f}\nplateau: {lo:.10g} {hi:.10g}\n"
                      f"norm: {r.norm}\n{exact}")
    assert stderr == warned("d2", r.warnings)
    curves = np.column_stack([r.eps, r.sums.T, r.slopes.T, r.k2.T, r.pairs])
    assert_same(read_columns(out), curves)


def test_d2_with_plateau(lorenz, lorenz_file):
    x, t_sec = lorenz
    _, stdout, _ = kovcli("d2", lorenz_file, "--delay", 10, "--dim-max", 4, "--plateau", "0.5:2")
    r = kovalin.d2(x, delay=10, dim_max=4, t_sec=t_sec, plateau=(0.5, 2))
    assert stdout.startswith(f"d2: {r.d2:.4f}\nk2_nats: {r.k2_nats:.4f}\n")


@pytest.mark.parametrize("fit", [None, (20, 120)])
def test_lyapmax(lorenz, lorenz_file, tmp_path, fit):
    x, t_sec = lorenz
    out = tmp_path / "lyap.txt"
    extra = ["--fit", f"{fit[0]}:{fit[1]}"] if fit else []
    _, stdout, stderr = kovcli("lyapmax", lorenz_file, "--delay", 10, "--dim", 3, "--steps", 300,
                               *extra, "-o", out)
    r = kovalin.lyapmax(x, delay=10, dim=3, steps=300, fit=fit, t_sec=t_sec)
    assert stdout == (f"lambda_max_nats: {r.lambda_max_nats:.6f}\n"
                      f"lambda_max_bits: {r.lambda_max_bits:.6f}\nfit: {r.fit[0]} {r.fit[1]}\n"
                      f"fit_r2: {r.fit_r2:.6f}\nfit_slope_error: {r.fit_slope_error:.6f}\n")
    assert stderr == warned("lyapmax", r.warnings)
    curve = read_columns(out)
    assert_same(curve[:, 2], r.divergence)
    assert_same(curve[:, 3], r.pairs)


def test_surrogate_and_test(lorenz, lorenz_file, tmp_path):
    x, _ = lorenz
    out = str(tmp_path / "s.nld")
    _, stdout, _ = kovcli("surrogate", lorenz_file, "--method", "iaaft", "--seed", 7,
                          "--column", 1, "--test", 9, "--statistic", "prediction", "-o", out)
    s = kovalin.surrogate(x, method="iaaft", seed=7, column=1)
    assert_same(kovalin.load(out)[0][:, 0], s)
    t = kovalin.surrogate_test(x, method="iaaft", seed=7, column=1, test=9,
                               statistic="prediction")
    assert stdout == (f"statistic: prediction {t.original:.10g}\nrank: {t.rank} of {t.total}\n"
                      f"significance: {t.significance:.4f}\n")


@pytest.mark.parametrize("embed", [[], ["--delay", 10, "--dim", 3]])
def test_poincare(lorenz, lorenz_file, tmp_path, embed):
    x, _ = lorenz
    out = tmp_path / "p.txt"
    _, stdout, _ = kovcli("poincare", lorenz_file, *embed, "-o", out)
    r = kovalin.poincare(x, **dict(zip(["delay", "dim"], embed[1::2])))
    assert stdout == f"level: {r.level:.17g}\ncrossings: {r.crossings}\n"
    assert_same(np.loadtxt(out).reshape(-1, 2), r.points)


def test_flow(tmp_path):
    out = str(tmp_path / "flow.csv")
    kovcli("flow", "--x", LORENZ["x"], "--y", LORENZ["y"], "--z", LORENZ["z"], "--dt", "0.01",
           "--accuracy", "0.001", "--size", 1000, "--start", "1,2,3", "--csv", "-o", out)
    r = kovalin.flow(size=1000, start=(1, 2, 3), **LORENZ)
    array, _, labels = kovalin.load(out)
    assert_same(array, r.series)
    assert labels == ["x", "y", "z"]


def test_recur(lorenz, lorenz_file, tmp_path):
    x, _ = lorenz
    out = tmp_path / "r.pgm"
    kovcli("recur", lorenz_file, "--delay", 10, "--dim", 3, "--column", 2, "--x-size", 300,
           "--y-size", 200, "--plain", "-o", out)
    r = kovalin.recur(x, delay=10, dim=3, column=2, x_size=300, y_size=200, threads=3)
    pgm = out.read_text().split()
    assert pgm[:4] == ["P2", "300", "200", "63"]
    assert_same(np.array(pgm[4:], dtype=int).reshape(200, 300), r.image)


MEASURES = ["RR", "DET", "L", "L_max", "DIV", "ENTR", "LAM", "TT", "V_max", "RTE", "MRT"]
RQA_CASES = [
    (["--rate", 0.05], {"rate": 0.05}),
    (["--radius", 2, "--norm", "euclid", "--theiler", 5, "--lmin", 3, "--vmin", 3, "--column", 1],
     {"radius": 2.0, "norm": "euclid", "theiler": 5, "lmin": 3, "vmin": 3, "column": 1}),
    (["--radius-fraction", 0.1, "--cross", 2, "--joint"],
     {"radius_fraction": 0.1, "cross": 2, "joint": True}),
    (["--radius", 3, "--cross", "SELF", "--column", 2], {"radius": 3.0, "cross": "SELF", "column": 2}),
]


@pytest.mark.parametrize("args,kwargs", RQA_CASES, ids=[" ".join(map(str, a)) for a, _ in RQA_CASES])
def test_rqa(lorenz, lorenz_file, tmp_path, args, kwargs):
    """The measures and histograms of kovcli rqa; a cross FILE is the array of that file (which
    kovcli cuts to a power of two of rows, as the workbench reads a file)."""
    x = lorenz[0][:2048]
    short = str(tmp_path / "short.nld")
    kovalin.save(short, x, 1.0)
    args = [short if a == "SELF" else a for a in args]
    kwargs = {k: x if v == "SELF" else v for k, v in kwargs.items()}
    out = tmp_path / "h.txt"
    _, stdout, _ = kovcli("rqa", short, "--delay", 8, "--dim", 3, *args, "-o", out)
    r = kovalin.rqa(x, delay=8, dim=3, **kwargs)
    printed = dict(line.split(": ") for line in stdout.splitlines())
    ours = {"radius": r.radius, **{m: getattr(r, m) for m in MEASURES}}
    if r.radius_y is not None:
        ours["radius_y"] = r.radius_y
    assert list(printed) == list(ours)
    assert_same([float(v) for v in printed.values()], list(ours.values()))
    h = read_columns(out)
    rows = len(h)
    assert_same(h[:, 1:], np.column_stack([r.diagonal, r.vertical, r.white])[1:rows + 1])
    assert not np.column_stack([r.diagonal, r.vertical, r.white])[rows + 1:].any()


def test_rqa_windows(lorenz, lorenz_file, tmp_path):
    x, t_sec = lorenz
    _, stdout, _ = kovcli("rqa", lorenz_file, "--delay", 8, "--dim", 3, "--rate", 0.02,
                          "--window", 800, "--step", 400)
    r = kovalin.rqa(x, delay=8, dim=3, rate=0.02, window=800, step=400, t_sec=t_sec)
    lines = stdout.splitlines()
    assert lines[0].split("\t") == ["centre_time", *MEASURES]
    table = np.array([line.split("\t") for line in lines[1:]], dtype=float)
    assert_same(table, np.column_stack([r.centre_time, *(getattr(r, m) for m in MEASURES)]))


def test_save_load_round_trip(tmp_path):
    a = np.arange(24.0).reshape(8, 3) / 7
    nld = str(tmp_path / "a.nld")
    kovalin.save(nld, a, 0.25)
    array, t_sec, labels = kovalin.load(nld)
    assert_same(array, a)
    assert (t_sec, labels) == (0.25, ["c1", "c2", "c3"])
    text = str(tmp_path / "a.txt")
    kovalin.save(text, a[:, 0], 0.25, ascii=True)
    assert_same(kovalin.load(text)[0][:, 0], a[:, 0])


def test_load_reads_every_row_of_every_format_with_its_labels(tmp_path):
    """A CSV table with a header row, and a 16-bit stereo WAV file, as the verbs read them."""
    csv = tmp_path / "t.csv"
    csv.write_text("time,volts\n" + "".join(f"{i},{i / 4}\n" for i in range(5)))
    array, _, labels = kovalin.load(str(csv))
    assert (array.shape, labels) == ((5, 2), ["time", "volts"])
    assert kovalin.load(str(csv), workbench_cut=True)[0].shape == (4, 2)
    _, stdout, _ = kovcli("mi", csv, "--column", 1, "--max-delay", 2, "--bins", 2)
    assert stdout.startswith(f"first_minimum: {kovalin.mi(array, column=1, max_delay=2, bins=2).first_minimum}\n")
    samples = np.array([[1, -2], [300, -32768], [32767, 0]], dtype="<i2")
    wav = tmp_path / "s.wav"
    with wave.open(str(wav), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(samples.tobytes())
    array, t_sec, _ = kovalin.load(str(wav))
    assert_same(array, samples)
    assert t_sec == 1 / 8000
    with pytest.raises(kovalin.RefusedError, match="^Wrong file format or file seems to be damaged !!$"):
        kovalin.load(str(tmp_path))


# Refusals: the message is the text after "kovcli VERB: " on the command line.
REFUSALS = [
    (["lyapmax", "--delay", 1, "--dim", 2, "--theiler", -1],
     lambda x: kovalin.lyapmax(x, delay=1, dim=2, theiler=-1)),
    (["lyapmax", "--delay", 10, "--dim", 3, "--fit", "0.5:9"],
     lambda x: kovalin.lyapmax(x, delay=10, dim=3, fit=(0.5, 9))),
    (["d2", "--delay", 1, "--dim-max", 3, "--theiler", -4],
     lambda x: kovalin.d2(x, delay=1, dim_max=3, theiler=-4)),
    (["d2", "--delay", 10, "--dim-max", 3, "--plateau", "1e6:1e7"],
     lambda x: kovalin.d2(x, delay=10, dim_max=3, plateau=(1e6, 1e7))),
    (["surrogate", "--method", "phase", "--column", 3, "-o", "/dev/null"],
     lambda x: kovalin.surrogate(x, method="phase", column=3)),
    (["surrogate", "--method", "phase", "--test", 0, "-o", "/dev/null"],
     lambda x: kovalin.surrogate_test(x, method="phase", test=0)),
    (["poincare", "--delay", 1, "--dim", 2, "-o", "/dev/null"],
     lambda x: kovalin.poincare(x, delay=1, dim=2)),
    (["recur", "--delay", 0, "--dim", 3, "-o", "/dev/null"],
     lambda x: kovalin.recur(x, delay=0, dim=3)),
    (["mi", "--bins", 1], lambda x: kovalin.mi(x, bins=1)),
    (["rqa", "--delay", 1, "--dim", 2, "--radius", 1, "--column", 3],
     lambda x: kovalin.rqa(x, delay=1, dim=2, radius=1, column=3)),
    (["rqa", "--delay", 1, "--dim", 2, "--radius", 1, "--cross", 5],
     lambda x: kovalin.rqa(x, delay=1, dim=2, radius=1, cross=5)),
    (["rqa", "--delay", 1, "--dim", 2, "--rate", 2],
     lambda x: kovalin.rqa(x, delay=1, dim=2, rate=2)),
]
# On noise: no plateau, no straight range.
NOISE_REFUSALS = [
    (["d2", "--delay", 1, "--dim-max", 8], lambda x: kovalin.d2(x, delay=1, dim_max=8)),
    (["lyapmax", "--delay", 1, "--dim", 3], lambda x: kovalin.lyapmax(x, delay=1, dim=3)),
]
CASES = [("lorenz_file", *case) for case in REFUSALS] + [("noise_file", *c) for c in NOISE_REFUSALS]


@pytest.mark.parametrize("series,args,call", CASES,
                         ids=[f"{s[:5]} " + " ".join(map(str, a)) for s, a, _ in CASES])
def test_refusals_carry_the_command_line_message(request, series, args, call):
    path = request.getfixturevalue(series)
    status, _, stderr = kovcli(args[0], path, *args[1:], check=False)
    assert status == 1
    with pytest.raises(kovalin.RefusedError) as e:
        call(kovalin.load(path)[0])
    assert stderr == f"kovcli {args[0]}: {e.value}\n"


def test_designed_methods_against_the_workbench_jobs(lorenz, lorenz_file, tmp_path,
                                                     monkeypatch):
    """Prediction error (307), then the Lyapunov spectrum (316) and the correlation integral
    (305) on the embedding it recommends, and the fill factor (310), as the workbench exports
    them; load cuts the exported tables to a power of two of rows, as the workbench does."""
    x, t_sec = lorenz
    monkeypatch.chdir(tmp_path)  # the workbench's job writes its trace files here
    _, stdout, _ = kovcli("commands", "--load", lorenz_file, 307, 316, 305, 310, "--save",
                          8 + 16 + 512 + 2048, "w")
    assert stdout == "307: done\n316: done\n305: done\n310: done\n"
    exported = {tag: kovalin.load(f"w.{tag}.nld")[0] for tag in
                ["pe", "lya", "ff", "corint", "cordim", "cordimT"]}

    def assert_prefix(ours, tag):
        theirs = exported[tag] if np.ndim(ours) == 2 else exported[tag][:, 0]
        assert_same(ours[:len(theirs)], theirs)

    pe = kovalin.prediction_error(x)
    assert_prefix(pe.errors, "pe")
    lya = kovalin.lyapunov(x, delay=pe.final_delay, dim=pe.final_dim_E, t_sec=t_sec)
    assert_prefix(np.vstack([lya.running, lya.exponents]), "lya")
    assert_prefix(kovalin.fill_factor(x).table, "ff")
    (tmp_path / "own").mkdir()
    c = kovalin.correlation_integral(x, delay=pe.final_delay, used_dim=pe.final_dim_E,
                                     trace_dir=str(tmp_path / "own"))
    for tag, curves in [("corint", c.sums), ("cordim", c.slopes), ("cordimT", c.slopes_theiler)]:
        assert_prefix(np.column_stack([c.log_eps, curves.T]), tag)
    assert (tmp_path / "own" / "cordim.txt").read_text() == (tmp_path / "cordim.txt").read_text()
