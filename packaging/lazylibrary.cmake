# zolb_lazy_library(<target> <id> <library name> <symbol regex>)
#
# Loads a shared library on the first call into it instead of at process start. The program links a large
# chain of libraries it needs only to save, check or publish a document (PDF reading, QR reading,
# uploads); mapping and relocating them made up a good part of the time before the main window appeared.
#
# For every exported function of the library whose name matches the regex, the target gets a stub of the
# same name (hidden, so never exported): a jump through a table whose entries first point to a resolver.
# The resolver opens the library once (by its soname, thread-safe), fills the table and continues into
# the real function with the caller's registers intact. Linked with --as-needed, the library then drops
# out of the program's start-up list; if anything still references its data, it simply stays there.
# x86-64 ELF only; elsewhere the library is linked as usual.
#
# A library that is not installed must not end the program: zolb_lazy_<id>() opens it and tells whether
# it could (base/ondemandlibrary.h asks it before each use), and the Debian package that ships it is
# named in the package's Depends (the global property ZOLB_LAZY_PACKAGES), since the packaging tools
# only see the libraries a program links.

function(zolb_lazy_library target id library regex)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR NOT CMAKE_NM OR NOT CMAKE_OBJDUMP)
    return()
  endif()
  find_library(ZOLB_LAZY_${id}_PATH NAMES ${library})
  if(NOT ZOLB_LAZY_${id}_PATH)
    return()
  endif()
  set(path ${ZOLB_LAZY_${id}_PATH})
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${path} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${headers}")
  set(soname ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_NM} -D --defined-only ${path} OUTPUT_VARIABLE table RESULT_VARIABLE failed2)
  if(failed OR failed2 OR NOT soname)
    message(WARNING "${library}: cannot read its symbols; it is loaded at start")
    return()
  endif()
  # The Debian package that ships the soname, for the package's Depends and the operator's message.
  get_filename_component(folder ${path} REALPATH)
  get_filename_component(folder ${folder} DIRECTORY)
  set(package "")
  find_program(ZOLB_DPKG_QUERY dpkg-query)
  if(ZOLB_DPKG_QUERY)
    # Debian's merged /usr lists a file under the name its package gave it, with or without /usr.
    string(REGEX REPLACE "^/usr/" "/" other ${folder})
    if(other STREQUAL folder)
      set(other /usr${folder})
    endif()
    foreach(candidate ${folder}/${soname} ${other}/${soname})
      execute_process(COMMAND ${ZOLB_DPKG_QUERY} -S ${candidate} OUTPUT_VARIABLE owner ERROR_QUIET
                      RESULT_VARIABLE unknown)
      if(NOT unknown AND owner MATCHES "^([^:, ]+)")
        set(package ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endif()
  if(package)
    set_property(GLOBAL APPEND PROPERTY ZOLB_LAZY_PACKAGES ${package})
  else()
    message(WARNING "${soname}: no installed package ships it; name it in the package's dependencies by hand")
  endif()
  # Several targets may open the same library on first use; it is listed once.
  get_property(known GLOBAL PROPERTY ZOLB_LAZY_SONAMES)
  if(NOT "${soname}=${package}" IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY ZOLB_LAZY_SONAMES "${soname}=${package}")
  endif()

  string(REPLACE "\n" ";" lines "${table}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ T ([^@ ]+)")
      set(name ${CMAKE_MATCH_1})
      if(name MATCHES "${regex}")
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(LENGTH names count)
  if(count EQUAL 0)
    return()
  endif()

  set(prefix zolb_lazy_${id})
  set(stubs "")
  set(thunks "")
  set(entries "")
  set(cnames "")
  set(index 0)
  foreach(name IN LISTS names)
    math(EXPR offset "${index} * 8")
    string(APPEND stubs "  .globl ${name}\n  .hidden ${name}\n  .type ${name}, @function\n${name}:\n  jmp *${prefix}_table+${offset}(%rip)\n")
    string(APPEND thunks "${prefix}_thunk_${index}:\n  mov $${index}, %r11\n  jmp ${prefix}_enter\n")
    string(APPEND entries "  .quad ${prefix}_thunk_${index}\n")
    string(APPEND cnames "  \"${name}\",\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(dir ${CMAKE_BINARY_DIR}/lazy)
  file(WRITE ${dir}/${id}.s.new "# Generated from ${path}: ${count} functions of ${soname}.
  .text
${stubs}
${thunks}
# Keeps every argument register (and %rax, the vector count of a variadic call) for the real function.
${prefix}_enter:
  push %rbp
  mov %rsp, %rbp
  push %rdi
  push %rsi
  push %rdx
  push %rcx
  push %r8
  push %r9
  push %rax
  push %r10
  sub $128, %rsp
  and $-16, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  mov %r11, %rdi
  call ${prefix}_resolve
  mov %rax, %r11
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  lea -64(%rbp), %rsp
  pop %r10
  pop %rax
  pop %r9
  pop %r8
  pop %rcx
  pop %rdx
  pop %rsi
  pop %rdi
  pop %rbp
  jmp *%r11

  .data
  .balign 8
  .globl ${prefix}_table
  .hidden ${prefix}_table
${prefix}_table:
${entries}
  .section .note.GNU-stack,\"\",@progbits
")
  file(WRITE ${dir}/${id}.c.new "/* Generated: opens ${soname} on the first call into it. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

struct zolb_lazy_library {
    const char *soname;
    const char *package; /* the Debian package that ships it; empty when unknown */
    const char *problem; /* why it could not be opened; null once it is open */
};

extern void *${prefix}_table[];
static const char *const names[] = {
${cnames}};
enum { count = sizeof names / sizeof names[0] };
static pthread_once_t once = PTHREAD_ONCE_INIT;
static char problem[512];
static struct zolb_lazy_library state = { \"${soname}\", \"${package}\", 0 };

/* The table is filled only when every function is there: a library that cannot be used stays closed. */
static void load(void)
{
    void *library = dlopen(\"${soname}\", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char *why = dlerror();
        snprintf(problem, sizeof problem, \"%s\", why ? why : \"${soname}\");
        state.problem = problem;
        return;
    }
    void *functions[count];
    for (unsigned long i = 0; i < count; ++i) {
        functions[i] = dlsym(library, names[i]);
        if (!functions[i]) {
            snprintf(problem, sizeof problem, \"le falta la función %s\", names[i]);
            state.problem = problem;
            dlclose(library);
            return;
        }
    }
    for (unsigned long i = 0; i < count; ++i)
        ${prefix}_table[i] = functions[i];
}

/* Opens the library if it is not open yet; its problem is null when it can be used. */
__attribute__((visibility(\"hidden\"))) const struct zolb_lazy_library *${prefix}(void)
{
    pthread_once(&once, load);
    return &state;
}

__attribute__((visibility(\"hidden\"))) void *${prefix}_resolve(unsigned long index)
{
    pthread_once(&once, load);
    if (state.problem) {
        /* Every use asks ${prefix}() first and gives up with a message; a call that did not has no
           function to go on into. */
        fprintf(stderr, \"zolb: no se pudo abrir la biblioteca ${soname}: %s.\\n\", state.problem);
        abort();
    }
    return ${prefix}_table[index];
}
/* ZOLB_CARGAR_BIBLIOTECAS=1 opens the library at start, so a test sees that it and every function
   the program may call into are there; one that cannot be opened is reported and the program goes on. */
__attribute__((constructor)) static void load_when_asked(void)
{
    const char *asked = getenv(\"ZOLB_CARGAR_BIBLIOTECAS\");
    if (asked && asked[0] == '1' && ${prefix}()->problem)
        fprintf(stderr, \"zolb: no se pudo abrir la biblioteca ${soname}: %s.\\n\", state.problem);
}
")
  # Rewritten only when changed, so a new configure does not rebuild them.
  file(COPY_FILE ${dir}/${id}.s.new ${dir}/${id}.s ONLY_IF_DIFFERENT)
  file(COPY_FILE ${dir}/${id}.c.new ${dir}/${id}.c ONLY_IF_DIFFERENT)
  file(REMOVE ${dir}/${id}.s.new ${dir}/${id}.c.new)
  target_sources(${target} PRIVATE ${dir}/${id}.s ${dir}/${id}.c)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
  target_link_options(${target} PRIVATE LINKER:--as-needed)
endfunction()
