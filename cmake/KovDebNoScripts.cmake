# Run by cpack after it wrote the packages (CPACK_POST_BUILD_SCRIPTS). CPack adds postinst and
# postrm scripts that call ldconfig when a package holds shared libraries; ours are private to
# the programs (lib/kovalin, found through RUNPATH), so the packages carry no maintainer
# scripts at all, and their other caches are refreshed by Debian's triggers.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm ${tree}/DEBIAN/triggers)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
