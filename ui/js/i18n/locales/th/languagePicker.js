export default {
  search: 'ค้นหาภาษา...',
};
