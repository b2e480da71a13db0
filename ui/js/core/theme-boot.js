// Runs from the page head before any stylesheet so that the first paint already has the right
// theme. A classic script: the page's content policy allows no inline scripts.
(function () {
  var root = document.documentElement;
  try {
    var preference = null;
    try {
      preference = window.localStorage.getItem('quilm-theme');
    } catch (e) {
      preference = null;
    }
    if (!preference) preference = 'system';
    var theme = preference;
    if (preference === 'system') {
      theme = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    }
    if (theme === 'light') root.classList.add('light');
    var platform = (navigator.platform || '') + ' ' + (navigator.userAgent || '');
    if (/Mac/.test(platform)) root.classList.add('platform-mac');
    root.setAttribute('data-theme', theme);
  } catch (e) {
    root.classList.remove('light');
    root.setAttribute('data-theme', 'dark');
  }
})();
