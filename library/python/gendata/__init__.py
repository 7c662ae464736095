from gendata._gendata import READINGS, DataSet, __doc__, dataset, seed

__all__ = ["READINGS", "DataSet", "dataset", "seed"]

# Shown as gendata's own in help() and reprs.
DataSet.__module__ = __name__
