# Shared build environment (sourced by the scripts).
# JUCE's core stamps __DATE__/__TIME__; without this sloppiness ccache never hits it.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
# Paths below the checkout's parent are hashed relative, so several build trees
# and clones share one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# With -g, ccache would otherwise key every object on its build folder.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
