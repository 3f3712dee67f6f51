"""The three ways a user gets the engine, each done as the user does it and
checked by a drawn frame and the module that `import velmora` picked:

- a wheel from `make wheels`, installed into a fresh venv (one per interpreter);
- `pip install .` of the source tree into a fresh venv;
- `make demo` on a machine without a display.

Run by `make test-delivery` under scripts/xvfb-run.py, with
VELMORA_WHEEL_DIR (the repaired wheels) and VELMORA_PYTHONS (the
interpreters, separated by spaces, the demo's first).
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import zipfile

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import screen  # noqa: E402

PYTHONS = os.environ.get("VELMORA_PYTHONS", "").split()
WHEEL_DIR = os.environ.get("VELMORA_WHEEL_DIR", "")
# What auditwheel may leave to the system: the graphics stack, X11, glibc.
SYSTEM_LIBRARY = re.compile(r"lib(GL|GLX|EGL|OpenGL|X11|xcb|Xau|Xdmcp|c|m|dl|pthread|rt)[.-]")

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen of scripts/xvfb-run.py")


def version_of(python):
    out = subprocess.run([python, "-c", "import sys; print('%d%d' % sys.version_info[:2])"],
                         check=True, capture_output=True, text=True)
    return out.stdout.strip()


def user_env(**extra):
    """The environment of a user's shell: nothing of the build's."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV", "MFLAGS")
           and not k.startswith(("VELMORA_", "MAKE"))}
    env.update(extra)
    return env


def fresh_venv(path, python):
    subprocess.run([python, "-m", "venv", path], check=True, env=user_env())
    return os.path.join(path, "bin", "python")


def site_packages(venv_python):
    out = subprocess.run([venv_python, "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
                         check=True, capture_output=True, text=True)
    return out.stdout.strip()


def play_probe(venv_python, tmp_path):
    """Runs probe.py from a folder outside the source tree and reads the
    screen while its frame is shown; returns what it printed."""
    folder = tmp_path / "game"
    folder.mkdir()
    shutil.copy(os.path.join(os.path.dirname(__file__), "probe.py"), folder)
    probe = subprocess.Popen([venv_python, "probe.py"], cwd=folder, env=user_env(), text=True,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = []
    try:
        for line in probe.stdout:
            lines.append(line.strip())
            if line.strip() == "drawn":
                break
        assert lines and lines[-1] == "drawn", "\n".join(lines) + probe.stderr.read()
        shot = screen.grab()
        centre, corner = shot.pixel(160, 120), shot.pixel(300, 220)
        probe.stdin.write("\n")
        probe.stdin.flush()
        rest, errors = probe.communicate(timeout=60)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    assert probe.returncode == 0, errors
    assert near(centre, (255, 0, 0)) and near(corner, (0, 0, 255)), (centre, corner)
    return dict(line.split(" ", 1) for line in lines if " " in line)


def near(got, expected, tolerance=3):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


def installed_module(site, version):
    found = glob.glob(os.path.join(site, "velmora_py%s.*.so" % version))
    assert len(found) == 1, os.listdir(site)
    return found[0]


def check_installed_files(site, version):
    for name in ("velmora/__init__.py", "velmora/__init__.pyi", "velmora/py.typed", "velmora/tiled.py",
                 "velmora_py%s.pyi" % version, "velmora_py%s-stubs/__init__.pyi" % version,
                 "velmora_py%s-stubs/py.typed" % version):
        assert os.path.isfile(os.path.join(site, name)), name


def wheel_of(version):
    found = glob.glob(os.path.join(WHEEL_DIR, "velmora-*-cp%s-cp%s-*.whl" % (version, version)))
    assert len(found) == 1, "one wheel for cp%s in %s, found %r (run `make wheels`)" % (version, WHEEL_DIR, found)
    return found[0]


@pytest.mark.parametrize("python", PYTHONS)
def test_wheel_installs_and_draws_without_the_source_tree(python, tmp_path):
    version = version_of(python)
    wheel = wheel_of(version)
    # Tagged manylinux for a glibc no newer than this machine's, not linux_x86_64.
    tag = re.search(r"-manylinux_(\d+)_(\d+)_x86_64\.whl$", os.path.basename(wheel))
    assert tag, wheel
    libc = os.confstr("CS_GNU_LIBC_VERSION").split()[1]
    assert tuple(map(int, tag.groups())) <= tuple(map(int, libc.split(".")[:2])), (wheel, libc)

    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
    bundled = [os.path.basename(n) for n in names if n.startswith("velmora.libs/")]
    assert any(n.startswith("libglfw") for n in bundled), names
    assert any(n.startswith("libfreetype") for n in bundled), names
    # Sound: OpenAL Soft and libsndfile travel too.
    assert any(n.startswith("libopenal") for n in bundled), names
    assert any(n.startswith("libsndfile") for n in bundled), names
    assert not [n for n in bundled if SYSTEM_LIBRARY.match(n)], bundled

    venv_python = fresh_venv(str(tmp_path / "venv"), python)
    subprocess.run([venv_python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", wheel],
                   check=True, env=user_env())
    site = site_packages(venv_python)
    check_installed_files(site, version)

    # The loader finds GLFW and FreeType inside the installed wheel.
    ldd = subprocess.run(["ldd", installed_module(site, version)], check=True, capture_output=True, text=True,
                         env=user_env()).stdout
    libs = os.path.join(site, "velmora.libs") + os.sep
    for library in ("libglfw", "libfreetype", "libopenal", "libsndfile"):
        line = re.search(r"^\s*(%s\S*) => (\S+)" % library, ldd, re.M)
        assert line and line.group(2).startswith(libs), ldd
    assert "not found" not in ldd, ldd

    printed = play_probe(venv_python, tmp_path)
    assert printed["module"] == "velmora_py%s" % version
    assert printed["package"].startswith(site + os.sep)
    assert printed["sound"] == "0.1"


def test_pip_install_of_the_source_tree_draws(tmp_path):
    python = PYTHONS[0]
    version = version_of(python)
    venv_python = fresh_venv(str(tmp_path / "venv"), python)
    subprocess.run([venv_python, "-m", "pip", "install", "-q", "."], check=True, cwd=ROOT, env=user_env())
    site = site_packages(venv_python)
    check_installed_files(site, version)
    printed = play_probe(venv_python, tmp_path)
    assert printed["module"] == "velmora_py%s" % version
    assert printed["package"].startswith(site + os.sep)


def test_make_demo_plays_headless_with_its_own_module_only(tmp_path):
    version = version_of(PYTHONS[0])
    env = user_env()
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    build = os.environ.get("VELMORA_DEMO_BUILD_DIR", os.path.join(ROOT, "build", "demo"))
    run = subprocess.run(["make", "--no-print-directory", "demo", "DEMO_BUILD_DIR=" + build], cwd=ROOT, env=env,
                         capture_output=True, text=True, timeout=1200)
    out = run.stdout + run.stderr
    assert run.returncode == 0, out
    assert re.search(r"^velmora: velmora_py%s\b" % version, out, re.M), out
    assert re.search(r"^summary: frames \d+, score [1-9]", out, re.M), out

    # A frame of the game: the screenshot is mostly not the clear colour and
    # shows the many colours of floor, walls, crates and gems.
    shots = re.findall(r"^screenshot: (.+)$", out, re.M)
    assert shots, out
    width, height, rows = screen.read_png(shots[-1])
    assert (width, height) == (800, 600)
    pixels = {bytes(row[x:x + 3]) for row in rows[::10] for x in range(0, 3 * width, 30)}
    assert len(pixels) > 20, len(pixels)

    # Only what the demo needs: one module, optimised, without debug info,
    # and neither the tests nor the benchmarks.
    modules = sorted(os.path.basename(p) for p in glob.glob(os.path.join(build, "python", "velmora_py*")))
    assert len(modules) == 1 and modules[0].startswith("velmora_py%s." % version), modules
    assert not os.path.exists(os.path.join(build, "tests")) and not os.path.exists(os.path.join(build, "bench"))
    sections = subprocess.run(["readelf", "-S", "-W", os.path.join(build, "python", modules[0])],
                              check=True, capture_output=True, text=True).stdout
    assert ".debug_info" not in sections
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        assert re.search(r"^CMAKE_BUILD_TYPE:\w+=Release$", cache.read(), re.M)
