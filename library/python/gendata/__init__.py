from gendata._gendata import READINGS, Certified, DataSet, __doc__, certify, dataset, seed, strd

__all__ = ["READINGS", "Certified", "DataSet", "certify", "dataset", "seed", "strd"]

# Shown as gendata's own in help() and reprs.
Certified.__module__ = DataSet.__module__ = __name__
