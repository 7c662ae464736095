from gendata._gendata import (READINGS, Certified, DataSet, __doc__, __version__, certify, dataset, datasets,
                              seed, strd)
from gendata._assess import Assessment, Worst, assess
from gendata._lre import lre
from gendata._strd import StrdProblem, read_strd

__all__ = ["READINGS", "Assessment", "Certified", "DataSet", "StrdProblem", "Worst", "assess", "certify",
           "dataset", "datasets", "lre", "read_strd", "seed", "strd"]

# Shown as gendata's own in help() and reprs.
for _name in ("Assessment", "Certified", "DataSet", "StrdProblem", "Worst"):
    globals()[_name].__module__ = __name__
del _name


def _certified(b1, b2, sd1, sd2, correlation, cov12, rss, rsd, dof, n):
    """A Certified of its fields in the order repr() shows them: pickle's way back."""
    return Certified(b1=b1, b2=b2, sd1=sd1, sd2=sd2, correlation=correlation, cov12=cov12, rss=rss, rsd=rsd,
                     dof=dof, n=n)
