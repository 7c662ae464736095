"""Builds the extension module gendata._gendata with this project's own CMake build.

The module must compute with the exact floating-point flags the programs use
(cmake/exact_floating_point.cmake) and link the same core: so setuptools does not
compile it; build_ext configures the project with GENDATA_PYTHON=ON for the running
interpreter and builds the module's target alone.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
PACKAGE_DIR = "library/python"


def usable_cores():
    """The processors this process may run on (as nproc counts them), else all of them."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        import pybind11

        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DGENDATA_PYTHON=ON",
            "-DPython_EXECUTABLE=" + sys.executable,
            "-Dpybind11_DIR=" + pybind11.get_cmake_dir(),
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(usable_cores()))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "gendata_python", "-j", jobs],
                       check=True)
        built = list((build_dir / "library/python/gendata").glob("_gendata*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built module in {build_dir}, found {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    packages=["gendata"],
    package_dir={"": PACKAGE_DIR},
    package_data={"gendata": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("gendata._gendata", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
