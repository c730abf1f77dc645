# Peers of the analysed-sample and granular-player benchmarks (bench/sampler_plus.cpp):
# aubio's YIN and SoundTouch, from their Debian packages (libaubio-dev,
# libsoundtouch-dev), which ./build.sh bench installs. Only the bench build reads this.
pkg_check_modules(KX_AUBIO REQUIRED IMPORTED_TARGET aubio)
pkg_check_modules(KX_SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
add_library(kx_media_peers STATIC ${CMAKE_CURRENT_LIST_DIR}/KxMediaPeers.cpp)
target_include_directories(kx_media_peers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kx_media_peers PRIVATE PkgConfig::KX_AUBIO PkgConfig::KX_SOUNDTOUCH)
kx_apply_flags(kx_media_peers)
if(TARGET bench_sampler_plus)
  target_include_directories(bench_sampler_plus PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(bench_sampler_plus PRIVATE kx_media kx_media_peers)
endif()
if(TARGET bench_preview)
  target_link_libraries(bench_preview PRIVATE kx_media kx_media_peers)
endif()
