# Clang and LLVM as the front end links them, in two forms:
#
#   varnel_clang_static  the static archives. varnel links these: the shared
#                        libraries cost every run a tenth of a second before
#                        main (half a million relocations, and the pages they
#                        write), and each call between them goes through the
#                        PLT. The linker keeps only what the front end uses.
#   varnel_clang_shared  libclang-cpp and libLLVM, for the test binaries, which
#                        link in seconds against them.
#
# A program links exactly one of the two.

add_library(varnel_clang_shared INTERFACE)
target_link_libraries(varnel_clang_shared INTERFACE clang-cpp LLVM)

# Clang's imported archives name the shared libLLVM as their dependency, so
# they are linked by file; they call each other in cycles, hence the group.
set(varnel_clang_archives)
foreach(part Tooling Frontend Driver Parse Sema Analysis ASTMatchers Edit AST Lex Basic
        Serialization APINotes Support)
  list(APPEND varnel_clang_archives "$<TARGET_FILE:clang${part}>")
endforeach()
llvm_map_components_to_libnames(varnel_llvm_archives
  support core option targetparser frontendopenmp frontendhlsl windowsdriver mc mcparser
  bitreader profiledata)

# LLVM's Support names zstd through a target that its package only defines
# when zstd's development files are there; the run-time library is enough.
if(NOT TARGET zstd::libzstd_shared)
  find_library(VARNEL_ZSTD NAMES zstd libzstd.so.1 REQUIRED)
  add_library(zstd::libzstd_shared SHARED IMPORTED)
  set_target_properties(zstd::libzstd_shared PROPERTIES IMPORTED_LOCATION ${VARNEL_ZSTD})
endif()

add_library(varnel_clang_static INTERFACE)
target_link_libraries(varnel_clang_static INTERFACE
  "$<LINK_GROUP:RESCAN,${varnel_clang_archives}>" ${varnel_llvm_archives})
# Support also names libraries (Z3) that only code varnel never reaches
# calls: loading them would cost each run more than the archives save.
target_link_options(varnel_clang_static INTERFACE "LINKER:--as-needed")
