# ZUL5_SANITIZE=address,undefined or ZUL5_SANITIZE=thread instruments every target of the build.
if(ZUL5_SANITIZE)
  set(_zul5_san_flags -fsanitize=${ZUL5_SANITIZE} -fno-omit-frame-pointer -g)
  if(ZUL5_SANITIZE MATCHES "undefined")
    list(APPEND _zul5_san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_zul5_san_flags})
  add_link_options(-fsanitize=${ZUL5_SANITIZE})
endif()
