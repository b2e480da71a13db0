// Placeholder start-up of the pages until the interface modules take over: shows that the
// module ran and whether the backend bridge is present.
const status = document.getElementById('status');
if (status) {
  status.textContent = window.__QUILM__ ? 'Ready.' : 'The backend bridge is missing.';
}
document.documentElement.dataset.started = 'true';
