#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installe ce qui manque pour construire et lancer, construit Movaldo dans build/ et le lance.
# Il construit les trois programmes, pas les tests ni les mesures (docs/developpement.md).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
movaldo_install_missing build
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOVALDO_TESTS=OFF -DMOVALDO_BENCH=OFF
fi
cmake --build build --parallel "$(nproc)" --target movaldo movaldo-run movaldo-compile movaldo-jaw
exec ./build/app/movaldo "$@"
