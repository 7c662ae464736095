import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def gendata_run(tmp_path_factory):
    """The real program at a reading: (report, TEST.DTA), each run once per session."""
    binary = os.environ["GENDATA_BINARY"]
    runs = {}

    def run(reading):
        if reading not in runs:
            work = tmp_path_factory.mktemp("run")
            done = subprocess.run([binary], cwd=work, env={"GENDATA_CLOCK": reading},
                                  stdout=subprocess.PIPE, check=True)
            runs[reading] = (done.stdout, (work / "TEST.DTA").read_bytes())
        return runs[reading]

    return run
