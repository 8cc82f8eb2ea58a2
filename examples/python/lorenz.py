"""The Lorenz system from a notebook: generate, save, load, then embed, estimate and quantify.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/lorenz.py [OUTPUT_DIR]

Writes lorenz.nld and lorenz_divergence.png into OUTPUT_DIR (default: the current folder).
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import kovalin  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else "."
path = os.path.join(out, "lorenz.nld")

# 16384 samples of the Lorenz flow, one per accepted integrator step, saved as a series file.
flow = kovalin.flow(x="10*(y-x)", y="x*(28-z)-y", z="x*y-8/3*z", size=16384, dt=0.01,
                    accuracy=0.001)
kovalin.save(path, flow.series, flow.t_sec)

series, t_sec, labels = kovalin.load(path)
x = series[:, 0]
print(f"{path}: {series.shape[0]} rows of {labels}, t_sec {t_sec}")

mi = kovalin.mi(x, max_delay=60)
# A first minimum within the noise floor is no minimum; the delay where I decays into it is used.
delay = mi.first_minimum if mi.first_minimum > 0 else mi.decay_delay
print(f"mutual information: first minimum at delay {mi.first_minimum}, noise floor "
      f"{mi.mi_floor:.4f} nats; using delay {delay}", *mi.warnings)

fnn = kovalin.fnn(x, delay=delay, dim_max=8)
dim = max(fnn.fnn_dim, fnn.cao_dim, 3)
print(f"false neighbours accept m = {fnn.fnn_dim}, Cao's E1 m = {fnn.cao_dim} "
      f"(smallest E2 {fnn.cao_e2_min:.3f}); using {dim}")

d2 = kovalin.d2(x, delay=delay, dim_max=dim + 2, t_sec=t_sec)
print(f"D2 = {d2.d2:.3f}, K2 = {d2.k2_nats:.3f} nats per time unit, plateau {d2.plateau}")

try:
    lyap = kovalin.lyapmax(x, delay=delay, dim=dim, t_sec=t_sec)
except kovalin.RefusedError as why:
    sys.exit(f"lyapmax: {why}")
print(f"largest Lyapunov exponent {lyap.lambda_max_nats:.4f} nats "
      f"({lyap.lambda_max_bits:.4f} bits) per time unit over steps {lyap.fit}, "
      f"R^2 {lyap.fit_r2:.4f}, standard error {lyap.fit_slope_error:.4f}")

# Recurrence quantification of the first 4096 samples at a recurrence rate of 5 %.
rqa = kovalin.rqa(x[:4096], delay=delay, dim=dim, rate=0.05)
print(f"RQA at radius {rqa.radius:.3f}: DET {rqa.DET:.3f}, L {rqa.L:.2f}, LAM {rqa.LAM:.3f}, "
      f"TT {rqa.TT:.2f}, ENTR {rqa.ENTR:.3f} nats")

k = np.arange(lyap.divergence.size)
first, last = lyap.fit
fig, ax = plt.subplots(figsize=(6, 4))
ax.plot(k * t_sec, lyap.divergence, label="S(k)")
ax.plot(k[first:last + 1] * t_sec,
        lyap.divergence[first] + lyap.lambda_max_nats * (k[first:last + 1] - first) * t_sec,
        "--", label=f"slope {lyap.lambda_max_nats:.3f}")
ax.set_xlabel("time")
ax.set_ylabel("mean ln divergence")
ax.set_title("Lorenz: divergence of nearest neighbours")
ax.legend()
fig.tight_layout()
figure = os.path.join(out, "lorenz_divergence.png")
fig.savefig(figure, dpi=100)
print(f"wrote {figure}")
