# Peers of the analysis bench (bench/analysis.cpp): aubio's YIN through the media
# peers, and fftw (libfftw3-dev) for the FFT cross-correlation beside the repeat
# searches. ./build.sh bench installs both; only the bench build reads this.
pkg_check_modules(KX_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
if(TARGET bench_analysis)
  target_link_libraries(bench_analysis PRIVATE kx_media_peers PkgConfig::KX_FFTW3F)
endif()
