import pytest

import harness


@pytest.fixture
def desktop():
    with harness.Desktop() as private_desktop:
        yield private_desktop
