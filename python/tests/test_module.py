"""How the module takes arrays and keywords, stops, runs in parallel and documents itself."""
import ast
import os
import signal
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import kovalin
from conftest import LORENZ


def test_contiguous_float64_is_not_copied(lorenz):
    x, _ = lorenz
    assert np.shares_memory(kovalin._as_series(x), x)
    assert np.shares_memory(kovalin._as_series(x[:, 1]), x) is False  # a strided column


@pytest.mark.parametrize("convert", [lambda x: x[::2], lambda x: x.astype(np.float32),
                                     lambda x: np.asfortranarray(x)],
                         ids=["strided", "float32", "fortran"])
def test_other_arrays_are_copied_and_give_the_copy_s_result(lorenz, convert):
    x, _ = lorenz
    a = convert(x)
    assert not np.shares_memory(kovalin._as_series(a), a)
    same = np.ascontiguousarray(a, dtype=np.float64)
    assert kovalin.mi(a).information.tolist() == kovalin.mi(same).information.tolist()


def test_a_1d_array_is_one_column(lorenz):
    x, _ = lorenz
    assert kovalin.mi(x[:, 2].copy()).information.tolist() == kovalin.mi(x, column=2).information.tolist()


@pytest.mark.parametrize("bad", [np.nan, np.inf])
def test_values_that_are_not_finite_are_refused(lorenz, bad):
    x = lorenz[0].copy()
    x[100, 0] = bad
    with pytest.raises(kovalin.RefusedError) as e:
        kovalin.d2(x, delay=10, dim_max=3)
    assert str(e.value) == ("The time series holds values that are not finite. "
                            "The first is in row 101, column 1.")
    assert issubclass(kovalin.RefusedError, ValueError)


def test_keywords_are_checked(lorenz):
    x, _ = lorenz
    with pytest.raises(TypeError, match="unexpected keyword argument 'dim'"):
        kovalin.d2(x, delay=1, dim=3)
    with pytest.raises(TypeError, match="missing required keyword argument 'dim_max'"):
        kovalin.d2(x, delay=1)
    with pytest.raises(TypeError, match="'delay' must be an int"):
        kovalin.fnn(x, delay=2.5)
    with pytest.raises(ValueError, match="needs lo < hi"):
        kovalin.d2(x, delay=1, dim_max=3, plateau=(2, 1))


def test_results_are_frozen_with_a_short_repr(lorenz):
    r = kovalin.mi(lorenz[0])
    with pytest.raises(AttributeError):
        r.first_minimum = 3
    assert repr(r).startswith(f"MiResult(first_minimum={r.first_minimum}, mi_floor={r.mi_floor!r}, "
                              f"decay_delay={r.decay_delay}, information=array(shape=(101,)")


def test_ctrl_c_stops_a_long_d2():
    long = kovalin.flow(size=32768, **LORENZ).series
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            kovalin.d2(long, delay=10, dim_max=8, threads=1)
    finally:
        timer.cancel()


def test_two_threads_at_once_and_any_thread_count_give_the_same_results(lorenz):
    x, t_sec = lorenz
    alone = kovalin.d2(x, delay=10, dim_max=5, threads=1)
    lyap = kovalin.lyapmax(x, delay=10, dim=3, t_sec=t_sec, threads=1)
    with ThreadPoolExecutor(2) as pool:
        d2 = pool.submit(kovalin.d2, x, delay=10, dim_max=5)
        ly = pool.submit(kovalin.lyapmax, x, delay=10, dim=3, t_sec=t_sec)
        d2, ly = d2.result(), ly.result()
    np.testing.assert_array_equal(d2.sums, alone.sums)
    assert (d2.d2, d2.k2_nats) == (alone.d2, alone.k2_nats)
    np.testing.assert_array_equal(ly.divergence, lyap.divergence)
    np.testing.assert_array_equal(kovalin.fill_factor(x, threads=1).table,
                                  kovalin.fill_factor(x, threads=4).table)
    column = x[:4096, 0]
    for run, field in [(lambda t: kovalin.fnn(column, delay=10, dim_max=4, threads=t), "E1"),
                       (lambda t: kovalin.mi(column, threads=t), "information"),
                       (lambda t: kovalin.surrogate(column, method="iaaft", threads=t), None)]:
        one, three = run(1), run(3)
        if field:
            one, three = getattr(one, field), getattr(three, field)
        np.testing.assert_array_equal(one, three)


def test_recurrence_matrix_against_the_distances(lorenz):
    x = lorenz[0][:400]
    R = kovalin.recurrence_matrix(x, delay=5, dim=3, radius=2.0, column=1)
    c = x[:, 1]
    v = np.column_stack([c[k * 5:len(c) - (2 - k) * 5] for k in range(3)])
    d = np.sqrt(((v[:, None, :] - v[None, :, :]) ** 2).sum(axis=2))
    assert R.dtype == np.bool_ and R.shape == (390, 390)
    clear = np.abs(d - 2.0) > 1e-5
    np.testing.assert_array_equal(R[clear], (d <= 2.0)[clear])


def test_stubs_and_docstrings_come_from_the_tables():
    stubs = ast.parse(open(os.path.join(os.path.dirname(kovalin.__file__), "kovalin.pyi")).read())
    functions = {f.name: f for f in stubs.body if isinstance(f, ast.FunctionDef)}
    classes = {c.name for c in stubs.body if isinstance(c, ast.ClassDef)}
    for table in kovalin._tables:
        f = functions[table["name"]]
        assert [a.arg for a in f.args.kwonlyargs] == [o[0] for o in table["options"]]
        doc = getattr(kovalin, table["name"]).__doc__
        assert doc.startswith(table["name"] + "(")
        assert all(f"    {o[0]} (" in doc for o in table["options"])
    assert {name for name, _, _ in kovalin._results} <= classes
    assert "d2(x: numpy.ndarray, *, delay, dim_max, theiler=-1," in kovalin.d2.__doc__


def test_correlation_integral_keeps_no_trace_files_unless_asked(lorenz, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    kovalin.correlation_integral(lorenz[0], delay=10, used_dim=3, dim_max=4)
    assert list(tmp_path.iterdir()) == []
