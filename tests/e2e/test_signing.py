"""An installer signed after building: the signing tool accepts it, the builder's
verify reads it and says it is signed, and it installs under Wine with its archive in
the section and with its archive kept in the file."""

import shutil
import subprocess

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

pytestmark = pytest.mark.skipif(not shutil.which("osslsigncode") or not shutil.which("openssl"),
                                reason="osslsigncode and openssl are needed")


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("signing"))


@pytest.fixture(scope="module")
def certificate(tools):
    """A code-signing certificate of the test's own, with its key."""
    key, cert = tools.out_dir / "key.pem", tools.out_dir / "cert.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    key, "-out", cert, "-days", "2", "-subj", "/CN=Tessellon Test Signing",
                    "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True, timeout=60)
    return cert, key


def sign(unsigned, certificate):
    cert, key = certificate
    out = unsigned.with_name(unsigned.stem + "-signed.exe")
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", unsigned,
                    "-out", out], check=True, capture_output=True, timeout=60)
    return out


@pytest.mark.parametrize("placement", ["section", "file"])
def test_signed_installer_verifies_and_installs(driver, wine_prefix, tools, certificate,
                                                placement):
    project = tools.project(f"signed-{placement}", "\n".join([
        "[product]", f'name = "Signed {placement}"', 'version = "1.0"',
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
        "[[file]]", 'source = "b.bin"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "signed product\r\n", "b.bin": bytes(range(256)) * 64})
    options = ["--verify-checksums"] + (["--archive-in-file"] if placement == "file" else [])
    installer = sign(tools.build(project, f"signed-{placement}", *options), certificate)

    checked = subprocess.run(["osslsigncode", "verify", "-CAfile", certificate[0], "-in",
                              installer], capture_output=True, text=True, timeout=60)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    ok, line = tools.verify(installer)
    assert ok, line
    assert "signed (certificate table of" in line

    target = f"C:\\Products\\Signed-{placement}"
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))
    outcome = run_to_end(driver, program.command(f'/a /d:"{target}"'), timeout=120)
    assert outcome.exit_code == 1
    assert outcome.windows == []
    assert wine_prefix.host_path(f"{target}\\a.txt").read_bytes() == b"signed product\r\n"
    assert wine_prefix.host_path(f"{target}\\b.bin").read_bytes() == bytes(range(256)) * 64
