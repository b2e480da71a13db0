export default {
  debugLog: {
    title: 'Activity Log',
    filterLabel: 'Filter by level',
    filters: {
      all: 'All',
      info: 'Info',
      success: 'Success',
      warn: 'Warnings',
      error: 'Errors',
    },
    copyAll: 'Copy All',
    clearTitle: 'Clear debug logs',
    clearText: 'All debug log entries will be cleared.',
    clearWarning: 'This cannot be undone.',
  },
};
