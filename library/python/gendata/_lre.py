"""The log relative error, as the reference data sets for nonlinear regression judge a
fitter's estimates by it."""

from typing import Any, Union

import numpy as np
import numpy.typing as npt

Real = Union[float, int, np.floating, np.integer]


def lre(estimate: Any, certified: Any, digits: float = 11) -> Any:
    """The number of significant digits in which `estimate` agrees with `certified`.

    -log10(|estimate - certified| / |certified|), or -log10(|estimate|) where the
    certified value is 0, kept within 0 ... digits (an exact estimate gives `digits`,
    the digits the certified values carry). NaN where the estimate is NaN (a fit that
    gave none). Element-wise over NumPy arrays and array-likes, broadcast as NumPy
    does: a float for two scalars, else a float64 array.
    """
    if not digits > 0:
        raise ValueError(f"expected digits > 0, got {digits!r}")
    e = np.asarray(estimate, dtype=np.float64)
    c = np.asarray(certified, dtype=np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        relative = np.where(c == 0, np.abs(e), np.abs(e - c) / np.abs(c))
        value = np.clip(-np.log10(relative), 0.0, float(digits))
    if value.ndim == 0:
        return float(value)
    result: npt.NDArray[np.float64] = value
    return result
