"""How soon Ctrl-C ends a running computation of kovalin.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_stop.py

Sends SIGINT to itself 0.5 s into each computation on 2^16 Lorenz points and prints the time
from the signal to the KeyboardInterrupt. Not run by the test suite.
"""
import os
import signal
import threading
import time

import kovalin

x = kovalin.flow(x="10*(y-x)", y="x*(28-z)-y", z="x*y-8/3*z", size=1 << 16, dt=0.01,
                 accuracy=0.001).series
sent = []


def interrupt():
    sent.append(time.perf_counter())
    os.kill(os.getpid(), signal.SIGINT)


RUNS = [(kovalin.d2, dict(delay=10, dim_max=8, threads=1)),
        (kovalin.d2, dict(delay=10, dim_max=8)),
        (kovalin.lyapmax, dict(delay=10, dim=3, radius=2.0)),
        (kovalin.fnn, dict(delay=10)),
        (kovalin.fill_factor, dict(max_emb_dim=10)),
        (kovalin.lyapunov, dict(delay=10, dim=4))]

for function, keywords in RUNS:
    sent.clear()
    threading.Timer(0.5, interrupt).start()
    try:
        function(x, **keywords)
        print(f"{function.__name__} {keywords}: finished before the signal")
    except KeyboardInterrupt:
        ms = (time.perf_counter() - sent[0]) * 1000
        print(f"{function.__name__} {keywords}: stopped {ms:.1f} ms after the signal")
